// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ACTIVE_PRESET_KEY_PREFIX, create_preset_store } from './presetStore';
import { normalize_preset, type StudioPreset } from './studioPresets';

const preset = (id: string, over: Record<string, unknown> = {}): StudioPreset => normalize_preset({ id, name: id, created_at: '2026-01-01T00:00:00.000Z', ...over }) as StudioPreset;

function store_with(list: StudioPreset[]) {
  const calls = {
    list: vi.fn(async () => list),
    create: vi.fn(async (fields: { name?: string }) => preset('new', { name: fields.name, created_at: '2026-02-01T00:00:00.000Z' })),
    update: vi.fn(async (id: string, fields: { pinned?: boolean }) => preset(id, { pinned: fields.pinned })),
    remove: vi.fn(async () => undefined),
  };
  return { store: create_preset_store(calls), calls };
}

beforeEach(() => localStorage.clear());

describe('preset store', () => {
  it('orders pinned first, then by sort order, then newest, then by the larger id', async () => {
    const { store } = store_with([
      preset('a', { sort_order: 1 }),
      preset('b', { sort_order: 0, created_at: '2026-01-02T00:00:00.000Z' }),
      preset('c', { sort_order: 0 }),
      preset('d', { sort_order: 0 }),
      preset('e', { sort_order: 5, pinned: true }),
    ]);
    await store.load_presets('u1');
    expect(store.presets_snapshot().presets.map((p) => p.id)).toEqual(['e', 'b', 'd', 'c', 'a']);
  });

  it('forgets a stored active preset the service no longer lists', async () => {
    localStorage.setItem(`${ACTIVE_PRESET_KEY_PREFIX}u1`, 'gone');
    const { store } = store_with([preset('a')]);
    await store.load_presets('u1');
    expect(store.presets_snapshot().activePresetId).toBeNull();
    expect(localStorage.getItem(`${ACTIVE_PRESET_KEY_PREFIX}u1`)).toBeNull();
  });

  it('keeps one active preset per user, validated against the list, and tells subscribers', async () => {
    const { store } = store_with([preset('a'), preset('b')]);
    const heard = vi.fn();
    const unsubscribe = store.subscribe_presets(heard);
    await store.load_presets('u1');
    store.set_active_preset('u1', 'b');
    expect(localStorage.getItem(`${ACTIVE_PRESET_KEY_PREFIX}u1`)).toBe('b');
    store.set_active_preset('u1', 'nope');
    expect(store.presets_snapshot().activePresetId).toBeNull();
    localStorage.setItem(`${ACTIVE_PRESET_KEY_PREFIX}u1`, 'a');
    store.sync_active_preset('u1');
    expect(store.presets_snapshot().activePresetId).toBe('a');
    expect(heard).toHaveBeenCalled();
    unsubscribe();
  });

  it('makes a created preset active, replaces an updated one, and clears the active one it deletes', async () => {
    const { store } = store_with([preset('a')]);
    await store.load_presets('u1');
    await store.create_preset('u1', { name: 'Новый' });
    expect(store.presets_snapshot()).toMatchObject({ activePresetId: 'new', presets: [{ id: 'new' }, { id: 'a' }] });
    await store.update_preset('a', { pinned: true });
    expect(store.presets_snapshot().presets.map((p) => [p.id, p.pinned])).toEqual([['a', true], ['new', false]]);
    await store.delete_preset('u1', 'new');
    expect(store.presets_snapshot()).toMatchObject({ activePresetId: null, presets: [{ id: 'a' }] });
    expect(localStorage.getItem(`${ACTIVE_PRESET_KEY_PREFIX}u1`)).toBeNull();
  });

  it('passes a failed load on and clears its loading mark', async () => {
    const { store, calls } = store_with([]);
    calls.list.mockRejectedValueOnce(new Error('studio presets (500)'));
    await expect(store.load_presets('u1')).rejects.toThrow('studio presets (500)');
    expect(store.presets_snapshot().loading).toBe(false);
  });
});
