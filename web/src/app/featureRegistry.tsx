// The registered features merged into what the tree and the layout look up: one provider per
// place, the slot components in feature order, one page per path.
import { createContext, useContext, type ComponentType, type LazyExoticComponent, type ReactNode } from 'react';
import {
  PROVIDER_PLACES,
  SHELL_SLOTS,
  type AppFeature,
  type PageScreen,
  type ProviderComponent,
  type ProviderPlace,
  type ShellSlot,
  type SlotComponent,
} from '../shell';
import { APP_FEATURES } from './features';

export type FeatureRegistry = {
  providers: Partial<Record<ProviderPlace, ProviderComponent>>;
  slots: Record<ShellSlot, readonly SlotComponent[]>;
  pages: Partial<Record<PageScreen, LazyExoticComponent<ComponentType>>>;
};

/** Merges the features; two providers at one place or two pages for one path are a mistake. */
export function compose_features(features: readonly AppFeature[]): FeatureRegistry {
  const providers: FeatureRegistry['providers'] = {};
  const providerOwners: Partial<Record<ProviderPlace, string>> = {};
  const pages: FeatureRegistry['pages'] = {};
  const pageOwners: Partial<Record<PageScreen, string>> = {};
  const slots = Object.fromEntries(SHELL_SLOTS.map((slot) => [slot, [] as SlotComponent[]])) as Record<ShellSlot, SlotComponent[]>;

  for (const feature of features) {
    for (const place of PROVIDER_PLACES) {
      const provider = feature.providers?.[place];
      if (!provider) continue;
      if (providerOwners[place]) {
        throw new Error(`provider place "${place}" is taken by ${providerOwners[place]}, not ${feature.name}`);
      }
      providers[place] = provider;
      providerOwners[place] = feature.name;
    }
    for (const slot of SHELL_SLOTS) {
      const component = feature.slots?.[slot];
      if (component) slots[slot].push(component);
    }
    for (const [screen, page] of Object.entries(feature.pages ?? {}) as [PageScreen, LazyExoticComponent<ComponentType>][]) {
      if (pageOwners[screen]) throw new Error(`page "${screen}" is taken by ${pageOwners[screen]}, not ${feature.name}`);
      pages[screen] = page;
      pageOwners[screen] = feature.name;
    }
  }
  return { providers, slots, pages };
}

const FeatureRegistryContext = createContext<FeatureRegistry>(compose_features(APP_FEATURES));

/** Replaces the app's registry below it (tests, previews). */
export function FeatureRegistryProvider({ registry, children }: { registry: FeatureRegistry; children: ReactNode }) {
  return <FeatureRegistryContext.Provider value={registry}>{children}</FeatureRegistryContext.Provider>;
}

export function useFeatureRegistry(): FeatureRegistry {
  return useContext(FeatureRegistryContext);
}
