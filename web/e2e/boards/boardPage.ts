// What a person does on a board in Chromium: open it from the workspace's topic rail, add cards
// through the column's dialog, drag cards with the mouse, and read what the board shows.
import type { Locator, Page } from 'playwright-core';

export async function open_board_from_rail(page: Page, workspace: string, topic: string): Promise<void> {
  await page.locator('.ws-row', { hasText: workspace }).click();
  await page.locator('.topic-rail .topic-row', { hasText: topic }).click();
  await page.locator('.kanban-board .board-column').first().waitFor();
}

export function column(page: Page, name: string): Locator {
  return page.locator(`.board-column[aria-label="${name}"]`);
}

export function card(page: Page, title: string): Locator {
  return page.locator('.board-card-slot', { has: page.locator('.board-card__title', { hasText: title }) }).first();
}

/** The titles a column shows, top to bottom. */
export async function shown_titles(page: Page, columnName: string): Promise<string[]> {
  return column(page, columnName).locator('.board-card-slot .board-card__title').allTextContents();
}

export async function add_card(page: Page, columnName: string, title: string): Promise<void> {
  await column(page, columnName).getByRole('button', { name: 'Добавить карточку' }).click();
  const dialog = page.getByRole('dialog', { name: 'Новая карточка' });
  await dialog.getByLabel('Название карточки').fill(title);
  await dialog.getByRole('button', { name: 'Создать' }).click();
  await dialog.waitFor({ state: 'detached' });
  await card(page, title).waitFor();
}

async function centre(locator: Locator): Promise<{ x: number; y: number }> {
  const box = await locator.boundingBox();
  if (!box) throw new Error('nothing to press');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses the card and carries it past the drag threshold; the caller moves and releases. */
export async function pick_up(page: Page, title: string): Promise<{ x: number; y: number }> {
  const from = await centre(card(page, title).locator('.board-card__title'));
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 12, from.y + 12, { steps: 3 });
  await page.locator('.board-card-slot--overlay').waitFor();
  return from;
}

/** Carries the card held by the mouse to the upper part of `target` (dropping before it). */
export async function carry_to(page: Page, target: Locator, where: 'upper' | 'middle' = 'upper'): Promise<void> {
  const box = await target.boundingBox();
  if (!box) throw new Error('nowhere to carry to');
  const x = box.x + box.width / 2;
  const y = where === 'upper' ? box.y + Math.min(12, box.height / 4) : box.y + box.height / 2;
  await page.mouse.move(x, y, { steps: 8 });
  await page.mouse.move(x, y + 1);
}

export async function drag_card(page: Page, title: string, target: Locator, where: 'upper' | 'middle' = 'upper'): Promise<void> {
  await pick_up(page, title);
  await carry_to(page, target, where);
  await page.mouse.up();
  await page.locator('.board-card-slot--overlay').waitFor({ state: 'detached' });
}
