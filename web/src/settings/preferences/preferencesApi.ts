// The preferences the server keeps for the account, so that they follow it from device to device.
import { rest_call } from '../../session';

export type Preferences = {
  /** The favourite workspace of the bottom bar, or none. */
  hot_workspace_id: string | null;
  /** Kept with the record; no screen reads or sets it. */
  dm_preview_blur: boolean;
  /** Kept with the record; no screen reads it from here. */
  pelmar_ui_v2: boolean;
};

export const DEFAULT_PREFERENCES: Preferences = Object.freeze({ hot_workspace_id: null, dm_preview_blur: false, pelmar_ui_v2: true });

/**
 * An answer whose record is missing or has no boolean `dm_preview_blur` is read as the defaults
 * as a whole, even when it names a favourite workspace.
 */
export function normalize_preferences(answer: unknown): Preferences {
  const record =
    answer !== null && typeof answer === 'object' ? (answer as { preferences?: unknown }).preferences : undefined;
  if (record === null || typeof record !== 'object' || Array.isArray(record)) return { ...DEFAULT_PREFERENCES };
  const fields = record as Record<string, unknown>;
  if (typeof fields.dm_preview_blur !== 'boolean') return { ...DEFAULT_PREFERENCES };
  return {
    hot_workspace_id: typeof fields.hot_workspace_id === 'string' ? fields.hot_workspace_id : null,
    dm_preview_blur: fields.dm_preview_blur,
    pelmar_ui_v2: typeof fields.pelmar_ui_v2 === 'boolean' ? fields.pelmar_ui_v2 : true,
  };
}

export async function fetch_preferences(): Promise<Preferences> {
  const { body } = await rest_call('/api/preferences', { label: 'preferences', strictJson: true });
  return normalize_preferences(body);
}

/** Sends only the changed fields. */
export async function patch_preferences(changes: Partial<Preferences>): Promise<Preferences> {
  const { body } = await rest_call('/api/preferences', { method: 'PATCH', json: changes, label: 'preferences patch', strictJson: true });
  return normalize_preferences(body);
}
