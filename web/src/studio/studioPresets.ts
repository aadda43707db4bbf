// Style presets as the client holds them, read from the service's records, and the order every
// preset list keeps: pinned first, then the chosen order, then the newest, then by id.
import { blob_ids } from './studioJobs';

export type StudioPreset = {
  id: string;
  name: string;
  description: string;
  /** A model tier id; null when the preset does not fix one. */
  tier: string | null;
  /** A template: "{content}" marks where the user's prompt goes. */
  style_prompt: string;
  negative_prompt: string;
  prompt_mode: 'template';
  /** "w:h"; null for any shape. */
  aspect_ratio: string | null;
  reference_blobs: string[];
  sort_order: number;
  pinned: boolean;
  color: string | null;
  created_at: string;
  updated_at: string;
};

function is_record(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function as_text(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
}

function text_or_null(value: unknown): string | null {
  const text = as_text(value);
  return text === '' ? null : text;
}

export function normalize_preset(value: unknown): StudioPreset | null {
  if (!is_record(value)) return null;
  return {
    id: as_text(value.id),
    name: as_text(value.name),
    description: as_text(value.description),
    tier: text_or_null(value.tier),
    style_prompt: as_text(value.style_prompt),
    negative_prompt: as_text(value.negative_prompt),
    prompt_mode: 'template',
    aspect_ratio: text_or_null(value.aspect_ratio),
    reference_blobs: blob_ids(value.reference_blobs),
    sort_order: typeof value.sort_order === 'number' && Number.isFinite(value.sort_order) ? value.sort_order : 0,
    pinned: value.pinned === true,
    color: text_or_null(value.color),
    created_at: as_text(value.created_at),
    updated_at: as_text(value.updated_at),
  };
}

export function compare_presets(a: StudioPreset, b: StudioPreset): number {
  if (a.pinned !== b.pinned) return a.pinned ? -1 : 1;
  if (a.sort_order !== b.sort_order) return a.sort_order - b.sort_order;
  const at = Date.parse(a.created_at);
  const bt = Date.parse(b.created_at);
  if (Number.isFinite(at) && Number.isFinite(bt) && at !== bt) return bt - at;
  return a.id < b.id ? 1 : a.id > b.id ? -1 : 0;
}

export function sorted_presets(presets: readonly StudioPreset[]): StudioPreset[] {
  return [...presets].sort(compare_presets);
}
