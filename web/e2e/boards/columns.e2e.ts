// The board's own menus in the built app against the local service: a column made from the board's
// menu, renamed and deleted from its own, and moved by dragging its head; a card completed and
// deleted from its face; the whole board deleted from its menu. Screens of a card and of a column
// being dragged, in both themes, wide and narrow, go to ZEV_SCREENSHOT_DIR.
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { openSignedIn, startAppService } from '../support/webApp';
import { api, board_cards, kanban_topic, seed_people, type BoardPlace, type Person } from './boardSetup';
import { card, carry_to, column, open_board_from_rail, pick_up, shown_titles } from './boardPage';

const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-board-screens');
const wide = { width: 1280, height: 800 };
const narrow = { width: 390, height: 844 };

const chromium = useBrowser();
let service: LocalService;
let olga: Person;

beforeAll(async () => {
  service = await startAppService({ testMode: true });
  [olga] = await seed_people(service, ['columns_olga']);
});
afterAll(async () => {
  await service?.stop();
});

async function signed_in(options: { viewport?: { width: number; height: number }; theme?: string } = {}): Promise<Page> {
  const page = await openSignedIn(chromium, service.origin, olga, { viewport: options.viewport ?? wide, theme: options.theme });
  await page.locator('.topbar__conn', { hasText: 'онлайн // авторизован' }).waitFor({ timeout: 30_000 });
  // Every question the board asks is answered yes.
  page.on('dialog', (dialog) => void dialog.accept());
  return page;
}

const column_names = (page: Page) => page.locator('.kanban-board .board-column .board-column__name').allTextContents();

async function stored_columns(place: BoardPlace): Promise<string[]> {
  const board = await api<{ board: { columns: Array<{ name: string }> } }>(service, olga, `/api/boards/${place.boardId}`);
  return board.board.columns.map((c) => c.name);
}

async function choose(page: Page, menuOwner: Locator | Page, menu: string, item: string) {
  await menuOwner.getByRole('button', { name: menu }).first().click();
  await page.getByRole('menuitem', { name: item }).click();
}

async function answer_prompt(page: Page, title: string, value: string, button: string) {
  const dialog = page.getByRole('dialog', { name: title });
  await dialog.locator('input').fill(value);
  await dialog.getByRole('button', { name: button }).click();
  await dialog.waitFor({ state: 'detached' });
}

/** Presses a column's head and carries it onto another column's head. */
async function drag_column(page: Page, name: string, onto: string) {
  const from = (await column(page, name).locator('.board-column__name').boundingBox())!;
  const to = (await column(page, onto).locator('.board-column__head').boundingBox())!;
  await page.mouse.move(from.x + 4, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + 16, from.y + from.height / 2, { steps: 3 });
  await page.locator('.board-column--overlay').waitFor();
  await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 10 });
  await page.mouse.move(to.x + to.width / 2 + 1, to.y + to.height / 2);
  await page.mouse.up();
  await page.locator('.board-column--overlay').waitFor({ state: 'detached' });
}

describe('the board’s menus', () => {
  it('makes, renames, moves and deletes columns; completes and deletes cards from their faces; deletes the board', { timeout: 180_000 }, async () => {
    const place = await kanban_topic(service, olga, [], 'Цех', 'Линия');
    const page = await signed_in();
    await open_board_from_rail(page, 'Цех', 'Линия');

    // A new column from the board's menu; an empty name submits nothing, Escape leaves.
    await choose(page, page.locator('.board-head'), 'Меню доски', 'Добавить столбец');
    const dialog = page.getByRole('dialog', { name: 'Новая колонка' });
    expect(await dialog.locator('input').getAttribute('placeholder')).toBe('Например, Бэклог');
    await dialog.locator('input').fill('   ');
    expect(await dialog.getByRole('button', { name: 'Создать' }).isDisabled()).toBe(true);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await choose(page, page.locator('.board-head'), 'Меню доски', 'Добавить столбец');
    await answer_prompt(page, 'Новая колонка', '  Бэклог  ', 'Создать');
    await expect.poll(() => column_names(page)).toEqual(['Надо сделать', 'В работе', 'Готово', 'Бэклог']);

    // Renamed from its own menu, the dialog starting from the current name.
    await choose(page, column(page, 'Бэклог'), 'Меню колонки', 'Переименовать');
    expect(await page.getByRole('dialog', { name: 'Переименовать колонку' }).locator('input').inputValue()).toBe('Бэклог');
    await answer_prompt(page, 'Переименовать колонку', 'Идеи', 'Сохранить');
    await expect.poll(() => column_names(page)).toEqual(['Надо сделать', 'В работе', 'Готово', 'Идеи']);

    // Dragged by its head to the front: the others shift, for the service too.
    await drag_column(page, 'Идеи', 'Надо сделать');
    await expect.poll(() => column_names(page)).toEqual(['Идеи', 'Надо сделать', 'В работе', 'Готово']);
    await expect.poll(() => stored_columns(place)).toEqual(['Идеи', 'Надо сделать', 'В работе', 'Готово']);

    // A card completed from its face opens no editor; another deleted from its trash button.
    const todo = place.columns[0];
    for (const title of ['Проверить', 'Выбросить']) await api(service, olga, `/api/boards/${place.boardId}/cards`, { column_id: todo.id, title });
    await expect.poll(() => shown_titles(page, todo.name)).toEqual(['Проверить', 'Выбросить']);
    await card(page, 'Проверить').getByRole('button', { name: 'Завершить' }).click();
    await card(page, 'Проверить').locator('.board-card--done').waitFor();
    await card(page, 'Проверить').getByRole('button', { name: 'Снять завершение' }).waitFor();
    expect(await page.getByRole('dialog', { name: 'Редактор карточки' }).count()).toBe(0);
    await expect.poll(async () => (await board_cards(service, olga, place.boardId)).find((c) => c.title === 'Проверить')?.is_done).toBe(true);
    await card(page, 'Выбросить').getByRole('button', { name: 'Удалить карточку' }).click();
    await expect.poll(() => shown_titles(page, todo.name)).toEqual(['Проверить']);
    expect((await board_cards(service, olga, place.boardId)).map((c) => c.title)).toEqual(['Проверить']);

    // A column deleted from its menu takes its cards with it.
    await choose(page, column(page, todo.name), 'Меню колонки', 'Удалить колонку');
    await expect.poll(() => column_names(page)).toEqual(['Идеи', 'В работе', 'Готово']);
    expect(await board_cards(service, olga, place.boardId)).toEqual([]);

    // The board's menu deletes the kanban topic itself.
    await choose(page, page.locator('.board-head'), 'Меню доски', 'Удалить доску');
    await page.locator('.kanban-board').waitFor({ state: 'detached' });
    await expect.poll(() => page.locator('.topic-rail .topic-row', { hasText: 'Линия' }).count()).toBe(0);
    const topics = await api<{ topics: Array<{ id: string }> }>(service, olga, `/api/workspaces/${place.workspaceId}/topics`);
    expect(topics.topics.map((t) => t.id)).not.toContain(place.topicId);
    await page.context().close();
  });

  it.each([
    ['wide', 'basalt', wide],
    ['wide', 'vessa', wide],
    ['narrow', 'basalt', narrow],
    ['narrow', 'vessa', narrow],
  ])('looks right dragging, %s in the %s theme', { timeout: 90_000 }, async (layout, theme, viewport) => {
    const workspace = `Показ ${layout} ${theme}`;
    const place = await kanban_topic(service, olga, [], workspace, 'Витрина');
    for (const title of ['Эскиз', 'Вёрстка', 'Проверка']) await api(service, olga, `/api/boards/${place.boardId}/cards`, { column_id: place.columns[0].id, title });
    const page = await signed_in({ viewport, theme });
    if (layout === 'narrow') {
      await page.locator('.mobile-bottom-nav').getByText('ПРОСТРАНСТВА').click();
      await page.locator('.ws-row', { hasText: workspace }).click();
      await page.locator('.topic-row', { hasText: 'Витрина' }).click();
      await page.locator('.kanban-board .board-column').first().waitFor();
    } else {
      await open_board_from_rail(page, workspace, 'Витрина');
    }
    await card(page, 'Проверка').waitFor();
    await pick_up(page, 'Эскиз');
    await carry_to(page, card(page, 'Проверка'), 'middle');
    await page.screenshot({ path: join(shotDir, `drag-card-${layout}-${theme}.png`) });
    await page.mouse.up();
    await page.locator('.board-card-slot--overlay').waitFor({ state: 'detached' });
    const head = (await column(page, 'Надо сделать').locator('.board-column__name').boundingBox())!;
    await page.mouse.move(head.x + 4, head.y + head.height / 2);
    await page.mouse.down();
    await page.mouse.move(head.x + 60, head.y + head.height / 2 + 30, { steps: 5 });
    await page.locator('.board-column--overlay').waitFor();
    await page.screenshot({ path: join(shotDir, `drag-column-${layout}-${theme}.png`) });
    await page.mouse.up();
    await page.context().close();
  });
});
