// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pinned_first, pins_reducer, type PinsAction } from './personalPins';
import type { Pin } from './pinRecords';
import { PinsStateProvider, usePins, type PinsApi, type PinsContextValue } from './PinsProvider';

const pin = (entity_id: string, pinned_at: number, entity_type: Pin['entity_type'] = 'contact'): Pin => ({ entity_type, entity_id, pinned_at });

describe('the pins reducer', () => {
  it.each<[string, Pin[], PinsAction, Pin[]]>([
    ['loads a list', [], { type: 'pins-loaded', pins: [pin('a', 1)] }, [pin('a', 1)]],
    ['empties it', [pin('a', 1)], { type: 'pins-cleared' }, []],
    ['adds a pin once', [pin('a', 1)], { type: 'pin-added', pin: pin('a', 2) }, [pin('a', 2)]],
    ['tells types apart', [pin('a', 1)], { type: 'pin-added', pin: pin('a', 2, 'vault') }, [pin('a', 1), pin('a', 2, 'vault')]],
    ['removes by type and id', [pin('a', 1), pin('a', 1, 'vault')], { type: 'pin-removed', entityType: 'vault', entityId: 'a' }, [pin('a', 1)]],
    [
      'takes the server time',
      [pin('a', 1)],
      { type: 'pinned-at-confirmed', entityType: 'contact', entityId: 'a', pinnedAt: 9 },
      [pin('a', 9)],
    ],
  ])('%s', (_name, pins, action, expected) => {
    expect(pins_reducer({ pins }, action).pins).toEqual(expected);
  });

  it('puts pinned entities first, oldest pin first, and keeps the list order otherwise', () => {
    const rows = ['w1', 'w2', 'w3', 'w4'].map((id) => ({ id }));
    const pins = [pin('w3', 5, 'workspace'), pin('w4', 2, 'workspace'), pin('w1', 1, 'contact')];
    expect(pinned_first(rows, 'workspace', (row) => row.id, pins).map((row) => row.id)).toEqual(['w4', 'w3', 'w1', 'w2']);
  });
});

type Deferred = { resolve(value?: unknown): void; reject(error: Error): void };

function scripted_pins(initial: Pin[] = []) {
  const pending: Record<string, Deferred[]> = { pin: [], unpin: [] };
  const api: PinsApi = {
    list: async () => initial,
    pin: () => new Promise((resolve, reject) => pending.pin.push({ resolve: (v) => resolve(v as { pinned_at: number | null }), reject })),
    unpin: () => new Promise((resolve, reject) => void pending.unpin.push({ resolve: () => resolve(), reject })),
  };
  return { api, pending };
}

function mount(api: PinsApi, props: { userId: string | null; authenticated: boolean } = { userId: 'me', authenticated: true }) {
  const seen: { current: PinsContextValue | null } = { current: null };
  const view = render(
    <PinsStateProvider {...props} api={api} now={() => 100}>
      <Probe seen={seen} />
    </PinsStateProvider>,
  );
  return { seen, view };
}

const flush = () => act(async () => undefined);

describe('PinsProvider', () => {
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  it('shows a pin at once and takes the server time when the call succeeds', async () => {
    const { api, pending } = scripted_pins();
    const { seen } = mount(api);
    await flush();
    await act(async () => void seen.current!.togglePin('contact', 'u'));
    expect(seen.current!.getPinnedAt('contact', 'u')).toBe(100);
    await act(async () => pending.pin[0].resolve({ pinned_at: 250 }));
    expect(seen.current!.getPinnedAt('contact', 'u')).toBe(250);
  });

  it('takes the pin away again when the call fails (offline)', async () => {
    const { api, pending } = scripted_pins();
    const { seen } = mount(api);
    await flush();
    await act(async () => void seen.current!.togglePin('contact', 'u').catch(() => undefined));
    expect(seen.current!.isPinned('contact', 'u')).toBe(true);
    await act(async () => pending.pin[0].reject(new Error('Нет соединения с сервером')));
    expect(seen.current!.isPinned('contact', 'u')).toBe(false);
  });

  it('puts an unpinned entity back, with its old time, when the unpin fails', async () => {
    const { api, pending } = scripted_pins([pin('w', 7, 'workspace')]);
    const { seen } = mount(api);
    await flush();
    await act(async () => void seen.current!.togglePin('workspace', 'w'));
    expect(seen.current!.pins).toEqual([]);
    await act(async () => pending.unpin[0].reject(new Error('unpin (500)')));
    expect(seen.current!.pins).toEqual([pin('w', 7, 'workspace')]);
  });

  it('loads only for a signed-in, authenticated user, and empties the list without a user', async () => {
    const list = vi.fn(async () => [pin('a', 1)]);
    const { api } = scripted_pins();
    const { seen, view } = mount({ ...api, list }, { userId: 'me', authenticated: false });
    await flush();
    expect([list.mock.calls.length, seen.current!.pins]).toEqual([0, []]);
    view.rerender(
      <PinsStateProvider userId="me" authenticated api={{ ...api, list }}>
        <Probe seen={seen} />
      </PinsStateProvider>,
    );
    await flush();
    expect(seen.current!.pins).toEqual([pin('a', 1)]);
    view.rerender(
      <PinsStateProvider userId={null} authenticated api={{ ...api, list }}>
        <Probe seen={seen} />
      </PinsStateProvider>,
    );
    await flush();
    expect(seen.current!.pins).toEqual([]);
  });

  it('changes nothing with an answer that arrives after the provider has gone', async () => {
    const { api, pending } = scripted_pins();
    const { seen, view } = mount(api);
    await flush();
    await act(async () => void seen.current!.togglePin('contact', 'u').catch(() => undefined));
    view.unmount();
    await act(async () => pending.pin[0].reject(new Error('late')));
    expect(console.error).not.toHaveBeenCalled();
  });

  it('names its provider when used outside it', () => {
    function Outside() {
      usePins();
      return null;
    }
    expect(() => render(<Outside />)).toThrow('usePins must be used within PinsProvider');
  });
});

function Probe({ seen }: { seen: { current: PinsContextValue | null } }) {
  const pins = usePins();
  useEffect(() => {
    seen.current = pins;
  });
  return null;
}
