// The registered features merged into what the tree and the layout look up: one provider per
// place, the slot components in feature order, one page per path, one provider per port.
import { createContext, useContext, type ComponentType, type LazyExoticComponent, type ReactNode } from 'react';
import {
  FeaturePortsProvider,
  PROVIDER_PLACES,
  SHELL_SLOTS,
  type AppFeature,
  type FeaturePorts,
  type PageScreen,
  type PortName,
  type ProviderComponent,
  type ProviderPlace,
  type ShellSlot,
  type SlotComponent,
} from '../shell';
import { PORT_NAMES } from './featurePorts';
import { APP_FEATURES } from './features';

export type FeatureRegistry = {
  providers: Partial<Record<ProviderPlace, ProviderComponent>>;
  slots: Record<ShellSlot, readonly SlotComponent[]>;
  pages: Partial<Record<PageScreen, LazyExoticComponent<ComponentType>>>;
  ports: FeaturePorts;
};

/** One provider for each port; a port without one, or with two, is a wiring mistake. */
function compose_ports(features: readonly AppFeature[], names: readonly PortName[]): FeaturePorts {
  const ports: Partial<Record<PortName, unknown>> = {};
  const owners: Partial<Record<PortName, string>> = {};
  for (const feature of features) {
    for (const [name, value] of Object.entries(feature.provides ?? {}) as [PortName, unknown][]) {
      if (owners[name]) throw new Error(`port "${name}" is provided by ${owners[name]}, not ${feature.name}`);
      ports[name] = value;
      owners[name] = feature.name;
    }
  }
  const missing = names.filter((name) => !owners[name]);
  if (missing.length > 0) throw new Error(`no feature provides ${missing.map((name) => `"${name}"`).join(', ')}`);
  return ports as FeaturePorts;
}

/**
 * Merges the features; two providers at one place, two pages for one path, or a port that no
 * feature or two of them provide is a mistake that stops the start. `portNames`: the ports asked
 * for (tests that compose a few features ask for fewer).
 */
export function compose_features(features: readonly AppFeature[], portNames: readonly PortName[] = PORT_NAMES): FeatureRegistry {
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
  return { providers, slots, pages, ports: compose_ports(features, portNames) };
}

const FeatureRegistryContext = createContext<FeatureRegistry>(compose_features(APP_FEATURES));

/** Replaces the app's registry below it (tests, previews). */
export function FeatureRegistryProvider({ registry, children }: { registry: FeatureRegistry; children: ReactNode }) {
  return <FeatureRegistryContext.Provider value={registry}>{children}</FeatureRegistryContext.Provider>;
}

/** The provider a feature stands at this place, around the children; nothing when none does. */
export function FeaturePlace({ place, children }: { place: ProviderPlace; children: ReactNode }) {
  const Provider = useFeatureRegistry().providers[place];
  return Provider ? <Provider>{children}</Provider> : <>{children}</>;
}

/** Hands the registry's ports to everything below. */
export function RegistryPorts({ children }: { children: ReactNode }) {
  return <FeaturePortsProvider value={useFeatureRegistry().ports}>{children}</FeaturePortsProvider>;
}

export function useFeatureRegistry(): FeatureRegistry {
  return useContext(FeatureRegistryContext);
}
