// The preset calls: list, create and change (multipart, with new reference pictures scaled
// down), delete, and the style-prompt helper. Saving and drafting may take long (180 s).
import { api_path, rest_call } from '../session';
import { LONG_CALL_MS, with_time_limit } from './longCalls';
import { append_references } from './referenceFiles';
import { normalize_preset, type StudioPreset } from './studioPresets';

/** What a create or update sends; each field only when given. */
export type PresetFields = {
  name?: string;
  description?: string;
  /** Null: not fixed. */
  tier?: string | null;
  style_prompt?: string;
  negative_prompt?: string;
  /** Null: any shape. */
  aspect_ratio?: string | null;
  reference_blobs?: readonly string[];
  sort_order?: number;
  pinned?: boolean;
  color?: string | null;
  files?: readonly File[];
};

export async function preset_form(fields: PresetFields): Promise<FormData> {
  const form = new FormData();
  const put = (key: string, value: string | undefined) => {
    if (value !== undefined) form.append(key, value);
  };
  put('name', fields.name);
  put('description', fields.description);
  put('tier', fields.tier === undefined ? undefined : (fields.tier ?? ''));
  put('style_prompt', fields.style_prompt);
  put('negative_prompt', fields.negative_prompt);
  put('aspect_ratio', fields.aspect_ratio === undefined ? undefined : (fields.aspect_ratio ?? ''));
  put('reference_blobs', fields.reference_blobs === undefined ? undefined : JSON.stringify(fields.reference_blobs));
  put('sort_order', fields.sort_order === undefined ? undefined : String(fields.sort_order));
  put('pinned', fields.pinned === undefined ? undefined : String(fields.pinned));
  put('color', fields.color === undefined ? undefined : (fields.color ?? ''));
  await append_references(form, fields.files ?? []);
  return form;
}

function preset_of(body: Record<string, unknown>): StudioPreset {
  const preset = normalize_preset(body.preset);
  if (!preset) throw new Error('нет preset');
  return preset;
}

export async function list_presets(): Promise<StudioPreset[]> {
  const { body } = await rest_call('/api/studio/presets', { label: 'studio presets' });
  const list = Array.isArray(body.presets) ? body.presets : [];
  return list.map(normalize_preset).filter((preset): preset is StudioPreset => preset !== null);
}

export async function create_preset_rest(fields: PresetFields): Promise<StudioPreset> {
  const body = await preset_form(fields);
  const answer = await with_time_limit(LONG_CALL_MS, (signal) =>
    rest_call('/api/studio/presets', { method: 'POST', body, signal, label: 'studio preset create' }),
  );
  return preset_of(answer.body);
}

export async function update_preset_rest(presetId: string, fields: PresetFields): Promise<StudioPreset> {
  const path = api_path`/api/studio/presets/${presetId}`;
  const body = await preset_form(fields);
  const answer = await with_time_limit(LONG_CALL_MS, (signal) => rest_call(path, { method: 'PATCH', body, signal, label: 'studio preset update' }));
  return preset_of(answer.body);
}

export async function delete_preset_rest(presetId: string): Promise<void> {
  await rest_call(api_path`/api/studio/presets/${presetId}`, { method: 'DELETE', label: 'studio preset delete' });
}

export type StylePromptRequest = {
  /** Null: no fixed tier. */
  tier: string | null;
  guidance: string;
  referenceBlobs: readonly string[];
  files: readonly File[];
};

export async function generate_style_prompt(request: StylePromptRequest): Promise<string> {
  const body = new FormData();
  body.append('image_gen_tier', request.tier ?? '');
  body.append('guidance', request.guidance);
  body.append('reference_blobs', JSON.stringify(request.referenceBlobs));
  await append_references(body, request.files);
  const answer = await with_time_limit(LONG_CALL_MS, (signal) =>
    rest_call('/api/studio/presets/generate-style-prompt', { method: 'POST', body, signal, label: 'studio preset prompt' }),
  );
  const text = answer.body.style_prompt;
  if (typeof text !== 'string') throw new Error('нет style_prompt');
  return text;
}
