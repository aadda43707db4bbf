// A large board made up for the benchmark: columns of even length, cards with the mix of labels,
// descriptions, checklists, due dates and counts a working board has.
import type { Board, BoardCard } from '../../../web/src/boards/model/records';

const LABEL_COLOURS = ['#c85732', '#6f7c44', '#d2a23a', '#9a9486', '#5b7fa5'];

export function big_board(columnCount: number, cardCount: number): Board {
  const columns = Array.from({ length: columnCount }, (_, i) => ({ id: `col-${i}`, name: `Колонка ${i + 1}`, position: i }));
  const cards: BoardCard[] = Array.from({ length: cardCount }, (_, i) => ({
    id: `card-${i}`,
    column_id: `col-${i % columnCount}`,
    title: `Задача ${i + 1}: ${i % 3 === 0 ? 'проверить сборку и выложить отчёт для команды' : 'созвон'}`,
    description: i % 4 === 0 ? 'Коротко: что сделать, кому сказать, где лежат файлы.' : null,
    position: Math.floor(i / columnCount) + 1,
    created_at: i,
    is_done: i % 7 === 0,
    assignee_id: null,
    assignees: [],
    labels: i % 2 === 0 ? [{ id: `l-${i}`, text: 'Метка', color: LABEL_COLOURS[i % LABEL_COLOURS.length] }] : [],
    checklist: i % 5 === 0 ? [{ id: `i-${i}`, text: 'пункт', done: i % 10 === 0, position: 1 }] : [],
    color_variant: null,
    due_at: i % 6 === 0 ? 1_800_000_000_000 + i * 60_000 : null,
    comments_count: i % 3,
    attachments_images_count: i % 9 === 0 ? 1 : 0,
    attachments_files_count: 0,
  }));
  return { id: 'bench-board', columns, cards };
}
