// Short summaries of what an edit changed, kept with each save as the page's last-edit snippet
// ("Добавлено: …", "Удалён блок", …), computed from the editor's list of changes.

/** The parts of a block that summaries read (BlockNote's block JSON). */
export type SummaryBlock = { type?: unknown; content?: unknown; children?: unknown };

/** One change as the editor reports it. */
export type BlockChange = {
  type: 'insert' | 'delete' | 'update' | 'move';
  block?: SummaryBlock;
  source?: { type?: string };
};

const MAX_SUMMARIES_JOINED = 5;
const MAX_JOINED_CHARS = 400;
export const MAX_SNIPPET_CHARS = 512;

/** The text of a block: its runs and, recursively, its children's, each followed by a blank. */
export function block_text(block: SummaryBlock | undefined): string {
  if (!block) return '';
  const parts: string[] = [];
  const walk = (value: unknown): void => {
    if (Array.isArray(value)) {
      for (const item of value) walk(item);
      return;
    }
    if (!value || typeof value !== 'object') return;
    const node = value as Record<string, unknown>;
    if (node.type === 'text' && typeof node.text === 'string') {
      parts.push(`${node.text} `);
      return;
    }
    walk(node.content);
    // Table content keeps its cells in rows.
    if (Array.isArray(node.rows)) for (const row of node.rows) walk((row as { cells?: unknown })?.cells);
  };
  const visit = (current: SummaryBlock) => {
    walk(current.content);
    if (Array.isArray(current.children)) for (const child of current.children) visit(child as SummaryBlock);
  };
  visit(block);
  return parts.join('').replace(/\s+/g, ' ');
}

/** Trimmed; longer than n keeps n − 1 characters and "…". */
export function cut_text(text: string, n: number): string {
  const chars = Array.from(text.trim());
  return chars.length > n ? `${chars.slice(0, n - 1).join('')}…` : chars.join('');
}

function block_kind(block: SummaryBlock | undefined): string {
  switch (block?.type) {
    case undefined:
      return 'блок';
    case 'image':
    case 'video':
      return 'медиа';
    case 'heading':
      return 'заголовок';
    case 'bulletListItem':
    case 'numberedListItem':
      return 'список';
    case 'checkListItem':
      return 'чеклист';
    case 'codeBlock':
      return 'код';
    case 'table':
      return 'таблица';
    default:
      return 'текст';
  }
}

function change_text(change: BlockChange): string {
  const text = block_text(change.block).trim();
  switch (change.type) {
    case 'insert':
      if (change.block?.type === 'image') return 'Добавлено изображение';
      return text ? `Добавлено: ${cut_text(text, 72)}` : `Добавлен ${block_kind(change.block)}`;
    case 'delete':
      return text ? `Удалено: ${cut_text(text, 56)}` : 'Удалён блок';
    case 'update':
      return text ? `Изменено: ${cut_text(text, 72)}` : 'Изменён блок';
    case 'move':
      return 'Перемещён блок';
  }
}

/** Zero-width and control characters out, white space collapsed, trimmed. */
function clean(text: string): string {
  return (
    text
      // eslint-disable-next-line no-control-regex
      .replace(/[\u200b-\u200d\ufeff\u0000-\u001f\u007f-\u009f]/g, ' ')
      .replace(/\s+/g, ' ')
      .trim()
  );
}

/** The summary of one document change; null when it yields nothing (remote changes count not). */
export function doc_change_summary(changes: readonly BlockChange[]): string | null {
  const texts = changes.filter((change) => change.source?.type === undefined || change.source.type === 'local').map(change_text);
  if (texts.length === 0) return null;
  let joined = texts.slice(0, MAX_SUMMARIES_JOINED).join(' · ');
  const chars = Array.from(joined);
  if (chars.length > MAX_JOINED_CHARS) joined = `${chars.slice(0, MAX_JOINED_CHARS - 3).join('')}…`;
  const cleaned = clean(joined);
  return cleaned === '' ? null : cleaned;
}

/** The summaries of a save, joined; over 512 characters keeps 509 and "…". */
export function join_summaries(summaries: readonly string[]): string | null {
  if (summaries.length === 0) return null;
  const chars = Array.from(summaries.join(' · '));
  return chars.length > MAX_SNIPPET_CHARS ? `${chars.slice(0, MAX_SNIPPET_CHARS - 3).join('')}…` : chars.join('');
}
