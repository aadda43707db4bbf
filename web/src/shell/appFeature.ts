// How a feature plugs into the app. The shell knows places, never features: a feature folder
// exports one `AppFeature` from its index.ts, and app/features.ts lists it.
//
//   export const boardsFeature: AppFeature = {
//     name: 'boards',
//     providers: { pins: PinsProvider },                      // its place in the provider tree
//     slots: { board: BoardPane, afterLayout: DeleteBoardDialog },   // drawn by the layout
//     pages: { admin: lazy(() => import('./AdminPage')) },     // a path of its own, own chunk
//     provides: { refreshBoard: refresh_board },                // ports others ask for
//   };
//
// - Providers: one per place; the places stand in the tree in PROVIDER_PLACES order, around
//   the core providers (see app/RootProviders.tsx). A provider may use every provider outside it.
// - Slots: components that receive ShellSlotProps and may render nothing. Several features may
//   fill one slot; they are drawn in the order of app/features.ts, each in its own Suspense
//   boundary, so a slot component can be `lazy()` and load its chunk on first use.
// - Content pane: the layout shows `settings`, `workspaceTopics`, the screen a feature claimed
//   with `navigate({ type: 'show-content', screen })`, a vault's docs or board, or else the
//   `conversation` slot.
// - Frame handlers: the feature's provider registers them with `useFrameHandlers` (realtime), since
//   a handler acts on that provider's state; one owner per frame type.
// - Ports: what another part of the app asks of this feature, declared by the part that asks
//   (featurePorts.ts). A feature never imports another; it provides ports, and asks through them.
// - Styles: each component imports its own style sheet; nothing is added to the shell's.
import { lazy, type ComponentType, type Dispatch, type LazyExoticComponent, type ReactNode } from 'react';
import type { FeaturePorts } from './featurePorts';
import type { PaneWidths } from './layout/paneWidths';
import type { ShellView, ShellViewAction } from './layout/shellView';
import type { Screen } from './routing/routes';

/** Places of feature providers, outermost first. */
export const PROVIDER_PLACES = [
  /** Outside the tree: update checks run whether or not anyone is signed in. */
  'desktopUpdate',
  'androidUpdate',
  /** Between the real-time channel and the chat state. */
  'contacts',
  'pins',
  'preferences',
  'vault',
  /** Inside the chat state, around the layout: what follows the selected conversation. */
  'topics',
  /** Inside the chat state: the board changes the service announces reach the open board. */
  'boards',
  'call',
  /** The page changes of documentation libraries. */
  'docs',
  /** Around the signed-in layout only, loaded with it (a `lazy_named` provider). */
  'signedIn',
] as const;

export type ProviderPlace = (typeof PROVIDER_PLACES)[number];

export type ProviderComponent = ComponentType<{ children: ReactNode }>;

/** What every slot component gets from the layout. */
export type ShellSlotProps = {
  isNarrow: boolean;
  isSignedIn: boolean;
  isContentOpen: boolean;
  view: ShellView;
  navigate: Dispatch<ShellViewAction>;
  widths: PaneWidths;
};

export const SHELL_SLOTS = [
  'topBar',
  /** Update banners, above the chat's error lines. */
  'updateBanners',
  /** The web-push banner, beside the desktop notification banner. */
  'notificationBanners',
  'sidebarWorkspaces',
  'sidebarStudios',
  'sidebarVaults',
  'sidebarChats',
  /** The narrow layout's bar under the sidebar. */
  'bottomNav',
  /** Wide layout, a sidebar workspace chosen: between sidebar and content pane. */
  'topicRail',
  'settings',
  'workspaceTopics',
  'studio',
  'docs',
  'board',
  'conversation',
  /** Overlays and dialogs drawn after the layout (call overlay, pickers, confirmations). */
  'afterLayout',
] as const;

export type ShellSlot = (typeof SHELL_SLOTS)[number];

export type SlotComponent = ComponentType<ShellSlotProps>;

/**
 * A component whose module loads on first draw, for slots, providers of the signed-in layout and
 * ports: the signed-in layout is not part of the first screen, so its code stays out of the
 * start's chunks. `load` must be a dynamic import; `name` the component it exports.
 */
export function lazy_named<Props, Name extends string>(
  load: () => Promise<Record<Name, ComponentType<Props>>>,
  name: Name,
): LazyExoticComponent<ComponentType<Props>> {
  return lazy(() => load().then((module) => ({ default: module[name] })));
}

export const lazy_slot = <Name extends string>(load: () => Promise<Record<Name, SlotComponent>>, name: Name) => lazy_named(load, name);

/** Screens with a path of their own; "app" is the messenger itself. */
export type PageScreen = Exclude<Screen, 'app'>;

export type AppFeature = {
  /** Named in errors about the registration. */
  name: string;
  providers?: Partial<Record<ProviderPlace, ProviderComponent>>;
  slots?: Partial<Record<ShellSlot, SlotComponent>>;
  pages?: Partial<Record<PageScreen, LazyExoticComponent<ComponentType>>>;
  provides?: Partial<FeaturePorts>;
};
