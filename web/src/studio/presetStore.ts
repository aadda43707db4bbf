// The page's one preset store: every studio screen reads the same list through a subscription.
// The active preset is one per user, shared by all of their studios, and remembered in local
// storage; a stored id that names no loaded preset reads as none.
import { create_preset_rest, delete_preset_rest, list_presets, update_preset_rest, type PresetFields } from './presetsApi';
import { sorted_presets, type StudioPreset } from './studioPresets';

export type PresetStoreState = { presets: StudioPreset[]; loading: boolean; activePresetId: string | null };

export const ACTIVE_PRESET_KEY_PREFIX = 'quen.studio.activePreset:';

type PresetCalls = {
  list: () => Promise<StudioPreset[]>;
  create: (fields: PresetFields) => Promise<StudioPreset>;
  update: (presetId: string, fields: PresetFields) => Promise<StudioPreset>;
  remove: (presetId: string) => Promise<void>;
};

const DEFAULT_CALLS: PresetCalls = { list: list_presets, create: create_preset_rest, update: update_preset_rest, remove: delete_preset_rest };

const EMPTY: PresetStoreState = { presets: [], loading: false, activePresetId: null };

function read_stored(userId: string): string | null {
  try {
    return window.localStorage.getItem(ACTIVE_PRESET_KEY_PREFIX + userId);
  } catch {
    return null;
  }
}

function write_stored(userId: string, presetId: string | null): void {
  try {
    if (presetId === null) window.localStorage.removeItem(ACTIVE_PRESET_KEY_PREFIX + userId);
    else window.localStorage.setItem(ACTIVE_PRESET_KEY_PREFIX + userId, presetId);
  } catch {
    // Without storage the choice lasts as long as the page.
  }
}

export function create_preset_store(calls: PresetCalls = DEFAULT_CALLS) {
  let state: PresetStoreState = EMPTY;
  const listeners = new Set<() => void>();

  const set = (next: PresetStoreState) => {
    state = next;
    for (const listener of [...listeners]) listener();
  };
  const known = (presets: readonly StudioPreset[], id: string | null) => (id !== null && presets.some((p) => p.id === id) ? id : null);
  const with_preset = (preset: StudioPreset) => sorted_presets([preset, ...state.presets.filter((p) => p.id !== preset.id)]);

  return {
    presets_snapshot: (): PresetStoreState => state,

    subscribe_presets(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    /** Loads the list; a failure clears the loading mark and is passed on. */
    async load_presets(userId: string): Promise<void> {
      set({ ...state, loading: true });
      let presets: StudioPreset[];
      try {
        presets = sorted_presets(await calls.list());
      } catch (error) {
        set({ ...state, loading: false });
        throw error;
      }
      const activePresetId = known(presets, read_stored(userId) ?? state.activePresetId);
      write_stored(userId, activePresetId);
      set({ presets, loading: false, activePresetId });
    },

    /** Picks up a choice another screen or tab stored. */
    sync_active_preset(userId: string): void {
      const stored = known(state.presets, read_stored(userId));
      if (stored !== state.activePresetId) set({ ...state, activePresetId: stored });
    },

    set_active_preset(userId: string, presetId: string | null): void {
      const activePresetId = known(state.presets, presetId);
      write_stored(userId, activePresetId);
      set({ ...state, activePresetId });
    },

    /** The new preset joins the list and becomes the active one. */
    async create_preset(userId: string, fields: PresetFields): Promise<StudioPreset> {
      const preset = await calls.create(fields);
      write_stored(userId, preset.id);
      set({ ...state, presets: with_preset(preset), activePresetId: preset.id });
      return preset;
    },

    async update_preset(presetId: string, fields: PresetFields): Promise<StudioPreset> {
      const preset = await calls.update(presetId, fields);
      set({ ...state, presets: with_preset(preset) });
      return preset;
    },

    async delete_preset(userId: string, presetId: string): Promise<void> {
      await calls.remove(presetId);
      const wasActive = state.activePresetId === presetId;
      if (wasActive) write_stored(userId, null);
      set({ ...state, presets: state.presets.filter((p) => p.id !== presetId), activePresetId: wasActive ? null : state.activePresetId });
    },

    /** Forgets the signed-out user's presets. */
    reset_presets(): void {
      set(EMPTY);
    },
  };
}

export type PresetStore = ReturnType<typeof create_preset_store>;

/** The page's store. */
export const presetStore: PresetStore = create_preset_store();
