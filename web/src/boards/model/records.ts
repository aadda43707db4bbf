// The records of a board as the client holds them, and the one reading of each server answer.
// Every reader fills the defaults the view relies on, so a missing or ill-typed field never
// reaches a screen as `undefined` or as the wrong type; an element that is not a record at all
// is left out.

export type BoardColumn = { id: string; name: string; position: number };

export type CardLabel = { id: string; text: string; color: string };

export type ChecklistItem = { id: string; text: string; done: boolean; position: number };

export type BoardCard = {
  id: string;
  column_id: string;
  title: string;
  description: string | null;
  position: number;
  created_at: number;
  is_done: boolean;
  assignee_id: string | null;
  assignees: string[];
  labels: CardLabel[];
  checklist: ChecklistItem[];
  /** Passed through unchanged. */
  color_variant: string | null;
  due_at: number | null;
  comments_count: number;
  attachments_images_count: number;
  attachments_files_count: number;
};

/** `id` is the board's own id when the answer names it. */
export type Board = { id: string | null; columns: BoardColumn[]; cards: BoardCard[] };

export type CardComment = { id: string; user_id: string; body: string; created_at: number };

export type StorageKind = 'workspace' | 'vault';

export type CardAttachment = {
  id: string;
  blob_id: string;
  storage_kind: StorageKind;
  storage_owner_id: string;
  file_name: string;
  mime: string;
  byte_size: number;
};

type Raw = Record<string, unknown>;

export function is_record(value: unknown): value is Raw {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function text(value: unknown, fallback = ''): string {
  return typeof value === 'string' ? value : fallback;
}

function text_or_null(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

function number(value: unknown, fallback = 0): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function number_or_null(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** The records of a list that read as records; a list that is not one reads as empty. */
function records<T>(value: unknown, read: (raw: Raw) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const out: T[] = [];
  for (const item of value) {
    if (!is_record(item)) continue;
    const record = read(item);
    if (record) out.push(record);
  }
  return out;
}

/** A record without a text id names nothing the view could address. */
function with_id<T>(raw: Raw, build: (id: string) => T): T | null {
  const id = raw.id;
  return typeof id === 'string' && id ? build(id) : null;
}

export function read_column(raw: Raw): BoardColumn | null {
  return with_id(raw, (id) => ({ id, name: text(raw.name), position: number(raw.position) }));
}

export function read_label(raw: Raw): CardLabel | null {
  return with_id(raw, (id) => ({ id, text: text(raw.text), color: text(raw.color) }));
}

export function read_checklist_item(raw: Raw): ChecklistItem | null {
  return with_id(raw, (id) => ({ id, text: text(raw.text), done: raw.done === true, position: number(raw.position) }));
}

export function read_card(raw: Raw): BoardCard | null {
  return with_id(raw, (id) => {
    const assignees = Array.isArray(raw.assignees) ? raw.assignees.filter((a): a is string => typeof a === 'string') : [];
    return {
      id,
      column_id: text(raw.column_id),
      title: text(raw.title),
      description: text_or_null(raw.description),
      position: number(raw.position),
      created_at: number(raw.created_at),
      is_done: raw.is_done === true,
      assignee_id: text_or_null(raw.assignee_id),
      assignees,
      labels: records(raw.labels, read_label),
      checklist: records(raw.checklist, read_checklist_item),
      color_variant: text_or_null(raw.color_variant),
      due_at: number_or_null(raw.due_at),
      comments_count: number(raw.comments_count),
      attachments_images_count: number(raw.attachments_images_count),
      attachments_files_count: number(raw.attachments_files_count),
    };
  });
}

export function read_board(raw: Raw): Board {
  return { id: typeof raw.id === 'string' && raw.id ? raw.id : null, columns: records(raw.columns, read_column), cards: records(raw.cards, read_card) };
}

export function read_comment(raw: Raw): CardComment | null {
  return with_id(raw, (id) => ({ id, user_id: text(raw.user_id), body: text(raw.body), created_at: number(raw.created_at) }));
}

export function read_attachment(raw: Raw): CardAttachment | null {
  return with_id(raw, (id) => ({
    id,
    blob_id: text(raw.blob_id),
    storage_kind: raw.storage_kind === 'vault' ? 'vault' : 'workspace',
    storage_owner_id: text(raw.storage_owner_id),
    file_name: text(raw.file_name),
    mime: text(raw.mime),
    byte_size: number(raw.byte_size),
  }));
}

export function read_comments(value: unknown): CardComment[] {
  return records(value, read_comment);
}

export function read_attachments(value: unknown): CardAttachment[] {
  return records(value, read_attachment);
}
