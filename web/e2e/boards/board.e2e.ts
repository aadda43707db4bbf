// The built app in Chromium against the local service, two people on one kanban board: cards
// made in a column's dialog, dragged between columns and reordered by one show up for the other
// live; fifty cards dropped at one spot keep their order (the service renumbers the column when
// the midpoints run out); a drag that a live change interrupts is not disturbed and the change
// shows once it ends; a card edited by both ends as the last save left it.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { openSignedIn, startAppService } from '../support/webApp';
import { api, board_cards, column_titles, kanban_topic, seed_people, type BoardPlace, type Person } from './boardSetup';
import { add_card, card, carry_to, column, drag_card, open_board_from_rail, pick_up, shown_titles } from './boardPage';

const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-board-screens');
const wide = { width: 1280, height: 800 };

const chromium = useBrowser();
let service: LocalService;
let olga: Person;
let mia: Person;
let place: BoardPlace;

beforeAll(async () => {
  service = await startAppService({ testMode: true });
  [olga, mia] = await seed_people(service, ['board_olga', 'board_mia']);
  place = await kanban_topic(service, olga, [mia], 'Студия', 'Задачи');
});
afterAll(async () => {
  await service?.stop();
});

async function signed_in(person: Person): Promise<Page> {
  const page = await openSignedIn(chromium, service.origin, person, { viewport: wide });
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
  return page;
}

describe('two people on one board', () => {
  it('cards made, dragged between columns and reordered by one show up for the other live', { timeout: 180_000 }, async () => {
    const [owner, member] = await Promise.all([signed_in(olga), signed_in(mia)]);
    await open_board_from_rail(owner, 'Студия', 'Задачи');
    await open_board_from_rail(member, 'Студия', 'Задачи');
    expect(await owner.locator('.board-head__title').textContent()).toBe('#Задачи');

    for (const title of ['Макет', 'Тексты', 'Сборка']) await add_card(owner, 'Надо сделать', title);
    await expect.poll(() => shown_titles(member, 'Надо сделать')).toEqual(['Макет', 'Тексты', 'Сборка']);
    await owner.screenshot({ path: join(shotDir, 'board-wide-dark.png') });

    // Between columns: onto the column's empty space.
    await drag_card(owner, 'Макет', column(owner, 'В работе'), 'middle');
    await expect.poll(() => shown_titles(member, 'В работе')).toEqual(['Макет']);
    expect(await column_titles(service, mia, place, 'В работе')).toEqual(['Макет']);

    // Inside a column: the last card onto the first goes before it.
    await drag_card(owner, 'Сборка', card(owner, 'Тексты'));
    await expect.poll(() => shown_titles(member, 'Надо сделать')).toEqual(['Сборка', 'Тексты']);
    expect(await shown_titles(owner, 'Надо сделать')).toEqual(['Сборка', 'Тексты']);
    await owner.context().close();
    await member.context().close();
  });

  it('a drag that a live change interrupts is not disturbed, and the change shows once it ends', { timeout: 120_000 }, async () => {
    const [owner, member] = await Promise.all([signed_in(olga), signed_in(mia)]);
    await open_board_from_rail(owner, 'Студия', 'Задачи');
    await open_board_from_rail(member, 'Студия', 'Задачи');
    await add_card(owner, 'Надо сделать', 'Перенести');

    await pick_up(owner, 'Перенести');
    await carry_to(owner, column(owner, 'Готово'), 'middle');
    // The card stands in "Готово" while it is carried there.
    await expect.poll(() => shown_titles(owner, 'Готово')).toContain('Перенести');
    await add_card(member, 'В работе', 'Чужая');
    await expect.poll(() => shown_titles(member, 'В работе')).toContain('Чужая');
    // The owner's board heard of it, and holds the reload until the drag ends.
    await owner.waitForTimeout(300);
    expect(await owner.locator('.board-card-slot--overlay').count()).toBe(1);
    expect(await shown_titles(owner, 'Готово')).toContain('Перенести');
    expect(await shown_titles(owner, 'В работе')).not.toContain('Чужая');
    await owner.mouse.up();
    await expect.poll(() => shown_titles(owner, 'В работе')).toContain('Чужая');
    await expect.poll(() => shown_titles(member, 'Готово')).toContain('Перенести');
    expect(await shown_titles(owner, 'Готово')).toContain('Перенести');
    await owner.context().close();
    await member.context().close();
  });

  it('fifty cards dropped at one spot keep their order', { timeout: 240_000 }, async () => {
    const spot = await kanban_topic(service, olga, [], 'Стопка', 'Стопка');
    const [first, second] = spot.columns;
    await api(service, olga, `/api/boards/${spot.boardId}/cards`, { column_id: first.id, title: 'Верх' });
    await api(service, olga, `/api/boards/${spot.boardId}/cards`, { column_id: first.id, title: 'Низ' });
    const titles = Array.from({ length: 50 }, (_, i) => `Вставка ${i + 1}`);
    for (const title of titles) await api(service, olga, `/api/boards/${spot.boardId}/cards`, { column_id: second.id, title });
    const page = await signed_in(olga);
    await open_board_from_rail(page, 'Стопка', 'Стопка');
    // Each card is dropped on the card just below "Верх": it lands between the two.
    for (const title of titles) {
      const below = (await shown_titles(page, first.name))[1];
      await drag_card(page, title, card(page, below));
      await expect.poll(() => shown_titles(page, first.name).then((shown) => shown[1])).toBe(title);
    }
    const expected = ['Верх', ...[...titles].reverse(), 'Низ'];
    expect(await column_titles(service, olga, spot, first.name)).toEqual(expected);
    await page.reload();
    await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
    await open_board_from_rail(page, 'Стопка', 'Стопка');
    await expect.poll(() => shown_titles(page, first.name).then((shown) => shown.slice(0, 3))).toEqual(expected.slice(0, 3));
    const positions = (await board_cards(service, olga, spot.boardId)).filter((c) => c.column_id === first.id).map((c) => c.position);
    expect(new Set(positions).size).toBe(positions.length);
    await page.context().close();
  });
});
