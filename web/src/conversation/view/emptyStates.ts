// The texts the list shows in place of rows.
export const LOADING_TEXT = 'загружаем переписку…';
export const READ_ONLY_TEXT = 'Это информационный канал — ответить нельзя.';

type EmptyInputs = {
  kind: 'dm' | 'vault' | 'workspace-topic';
  isE2E: boolean;
  loadedCount: number;
  visibleCount: number;
  peerLabel: string;
};

/** Null while there are rows to show. */
export function empty_state_text({ kind, isE2E, loadedCount, visibleCount, peerLabel }: EmptyInputs): string | null {
  if (visibleCount > 0) return null;
  if (kind === 'workspace-topic') return '// нет сообщений — напишите первым';
  if (loadedCount > 0) return '// в этом фрагменте только служебные сообщения (реакции) — прокрутите выше или ниже';
  if (kind === 'vault') return '// нет сообщений — запишите заметку';
  return isE2E ? `// начните шифрованный чат с ${peerLabel}` : `// начните чат с ${peerLabel}`;
}
