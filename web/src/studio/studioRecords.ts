// The studio record as the client holds it, the one reading of a server answer, and the order
// in which studio lists are kept.

export type Studio = {
  id: string;
  owner_user_id: string;
  workspace_id: string | null;
  name: string;
  is_default: boolean;
  created_at: string;
  updated_at: string;
};

/** What the studio state keeps of each studio. */
export type StudioSummary = Pick<Studio, 'id' | 'name' | 'is_default' | 'created_at' | 'updated_at'>;

function as_text(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'bigint' || typeof value === 'boolean') return String(value);
  return '';
}

function is_record(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Null for anything that is not an object; every field of an object gets its default. */
export function normalize_studio(value: unknown): Studio | null {
  if (!is_record(value)) return null;
  const workspace = as_text(value.workspace_id);
  return {
    id: as_text(value.id),
    owner_user_id: as_text(value.owner_user_id),
    workspace_id: workspace === '' ? null : workspace,
    name: typeof value.name === 'string' ? value.name : '',
    is_default: value.is_default === true,
    created_at: typeof value.created_at === 'string' ? value.created_at : '',
    updated_at: typeof value.updated_at === 'string' ? value.updated_at : '',
  };
}

function compare_ids(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Oldest first when both creation times read and differ, else by id. */
export function compare_studios(a: StudioSummary, b: StudioSummary): number {
  const at = Date.parse(a.created_at);
  const bt = Date.parse(b.created_at);
  if (Number.isFinite(at) && Number.isFinite(bt) && at !== bt) return at - bt;
  return compare_ids(a.id, b.id);
}

export function studio_summaries(studios: readonly Studio[]): StudioSummary[] {
  return studios
    .map(({ id, name, is_default, created_at, updated_at }) => ({ id, name, is_default, created_at, updated_at }))
    .sort(compare_studios);
}
