import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { compose_features } from './featureRegistry';
import { PORT_NAMES } from './featurePorts';
import { APP_FEATURES } from './features';

describe("the app's features", () => {
  it('provide every port that some part of the app asks through', () => {
    const { ports } = compose_features(APP_FEATURES);
    for (const name of PORT_NAMES) expect(ports[name] ?? null, name).not.toBeNull();
  });

  // Each feature that answers a port, left out, stops the start with the names of what it answered.
  const providers = APP_FEATURES.filter((feature) => Object.keys(feature.provides ?? {}).length > 0);
  it.each(providers.map((feature) => [feature.name, feature] as const))('without %s, name the ports it provided', (_name, left) => {
    let message = '';
    try {
      compose_features(APP_FEATURES.filter((feature) => feature !== left));
    } catch (error) {
      message = (error as Error).message;
    }
    expect(message).toMatch(/^no feature provides /);
    const named = [...message.matchAll(/"([^"]+)"/g)].map((match) => match[1]);
    expect(named.sort()).toEqual(Object.keys(left.provides ?? {}).sort());
  });
});

describe('feature registration', () => {
  const Provider = ({ children }: { children: ReactNode }) => children;
  const Pane = () => null;

  it('refuses two providers at one place, naming both features', () => {
    expect(() =>
      compose_features(
        [
          { name: 'pins', providers: { pins: Provider } },
          { name: 'other', providers: { pins: Provider } },
        ],
        [],
      ),
    ).toThrow('provider place "pins" is taken by pins, not other');
  });

  it('refuses two providers of one port, naming both features', () => {
    const refresh = () => undefined;
    expect(() =>
      compose_features(
        [
          { name: 'workspaces', provides: { refreshTopicList: refresh } },
          { name: 'boards', provides: { refreshTopicList: refresh } },
        ],
        ['refreshTopicList'],
      ),
    ).toThrow('port "refreshTopicList" is provided by workspaces, not boards');
  });

  it('keeps every component of a shared slot, in feature order', () => {
    const First = () => null;
    const registry = compose_features(
      [
        { name: 'a', slots: { afterLayout: First } },
        { name: 'b', slots: { afterLayout: Pane, board: Pane } },
      ],
      [],
    );
    expect(registry.slots.afterLayout).toEqual([First, Pane]);
    expect(registry.slots.board).toEqual([Pane]);
    expect(registry.slots.topBar).toEqual([]);
  });
});
