// A kanban board inside the real desktop host under Xvfb, against the local service on the build's
// fixed origins (the API, and the storage over TLS that the host pins): the board opened from the
// workspace's topic rail, a card made in its column's dialog and dragged to another column with
// real mouse events, a card another member adds showing up live, and the card editor saving a new
// title by itself and attaching a file through its picker.
//
// Binds the API and storage ports: run under the host end-to-end lock.
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { devCertificate } from '../support/devCertificate';
import { host_binary, launchHost, type HostHandle } from '../support/host';
import type { LocalService } from '../support/localService';
import { click, fill, host_driver, target_centre, wait_shown, type PageDriver, type Target } from '../support/pageDriver';
import { signInHost, startAppService } from '../support/webApp';
import { api, board_cards, column_titles, kanban_topic, seed_people, type BoardPlace, type Person } from './boardSetup';

const settings = loadBuildSettings();
const apiOrigin = new URL(settings.api_origin);
const storage = new URL(settings.storage_origin);
const canRun = existsSync(host_binary()) && devCertificate() !== null && storage.protocol === 'https:';
const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-board-screens');

let service: LocalService;
let host: HostHandle;
let page: PageDriver;
let olga: Person;
let mia: Person;
let place: BoardPlace;
let scratch: string;

const column_target = (name: string): Target => ({ selector: `.board-column[aria-label="${name}"]` });
const card_target = (title: string): Target => ({ selector: '.board-card-slot', text: title });

/** Whether the named column shows a card of that title (runs in the page). */
function column_shows([name, title]: [string, string]): boolean {
  const column = document.querySelector(`.board-column[aria-label="${name}"]`);
  return [...(column?.querySelectorAll('.board-card-slot .board-card__title') ?? [])].some((shown) => shown.textContent === title);
}

beforeAll(async () => {
  if (!canRun) return;
  scratch = mkdtempSync(join(tmpdir(), 'zev-board-host-'));
  service = await startAppService({ testMode: true, port: Number(apiOrigin.port), tlsPort: Number(storage.port) });
  [olga, mia] = await seed_people(service, ['host_board_olga', 'host_board_mia']);
  place = await kanban_topic(service, olga, [mia], 'Мастерская', 'Планы');
  host = await launchHost();
  page = host_driver(host.page, 'host');
  await signInHost(host.page, olga);
  await host.page.waitFor(() => document.querySelector('main.shell--main') !== null, { timeoutMs: 30_000 });
}, 180_000);
afterAll(async () => {
  await host?.stop();
  await service?.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

describe.skipIf(!canRun)('a board in the desktop host', () => {
  it('opens from the rail, makes a card, drags it to another column and hears of others’ cards', async () => {
    await click(page, { selector: '.ws-row', text: 'Мастерская' });
    await click(page, { selector: '.topic-rail .topic-row', text: 'Планы' });
    await wait_shown(page, { selector: '.kanban-board .board-column' });

    await click(page, { selector: '.board-column[aria-label="Надо сделать"] .board-column__add' });
    await fill(page, '.board-prompt__input', 'Собрать стенд');
    await page.pressEnter();
    await page.waitFor(column_shows, ['Надо сделать', 'Собрать стенд'], 'the new card');

    // A real press, a carry past the 6 px threshold in steps, and a release over the other column.
    const from = await page.waitFor(target_centre, card_target('Собрать стенд'), 'the card to press');
    const to = await page.waitFor(target_centre, column_target('В работе'), 'the column to drop on');
    await page.mouse('move', from.x, from.y);
    await page.mouse('down', from.x, from.y);
    for (let step = 1; step <= 10; step++) await page.mouse('move', from.x + ((to.x - from.x) * step) / 10, from.y + ((to.y - from.y) * step) / 10);
    await page.waitFor(() => document.querySelector('.board-card-slot--overlay') !== null, null, 'the card in the drag overlay');
    await page.mouse('move', to.x, to.y + 1);
    if (existsSync(shotDir)) writeFileSync(join(shotDir, 'board-host-drag.png'), await host.page.screenshot());
    await page.mouse('up', to.x, to.y + 1);
    await expect.poll(() => column_titles(service, olga, place, 'В работе'), { timeout: 20_000 }).toEqual(['Собрать стенд']);
    await page.waitFor(column_shows, ['В работе', 'Собрать стенд'], 'the card in its new column');

    // Another member's card arrives through the board's live change.
    await api(service, mia, `/api/boards/${place.boardId}/cards`, { column_id: place.columns[2].id, title: 'От Мии' });
    await page.waitFor(column_shows, ['Готово', 'От Мии'], 'the other member’s card, live');
  });

  it('the card editor saves a new title by itself and attaches a file from its picker', async () => {
    await click(page, card_target('Собрать стенд'));
    await wait_shown(page, { selector: '[role="dialog"][aria-label="Редактор карточки"]' });
    await fill(page, '.card-editor__title', 'Собрать стенд к пятнице');
    await expect.poll(async () => (await board_cards(service, olga, place.boardId)).map((card) => card.title), { timeout: 20_000 }).toContain('Собрать стенд к пятнице');

    const file = join(scratch, 'смета.txt');
    const text = 'строка\n'.repeat(300);
    writeFileSync(file, text);
    await page.setFiles('.card-attachments input[type="file"]:not([accept])', [file]);
    await wait_shown(page, { selector: '.card-attachments__file', text: 'смета.txt' });
    const cardId = (await board_cards(service, olga, place.boardId)).find((card) => card.title === 'Собрать стенд к пятнице')!.id;
    const listed = await api<{ attachments: Array<{ file_name: string; storage_kind: string; storage_owner_id: string; byte_size: number }> }>(
      service,
      olga,
      `/api/boards/${place.boardId}/cards/${cardId}/attachments`,
    );
    expect(listed.attachments).toEqual([expect.objectContaining({ file_name: 'смета.txt', storage_kind: 'workspace', storage_owner_id: place.workspaceId, byte_size: Buffer.byteLength(text) })]);
    if (existsSync(shotDir)) writeFileSync(join(shotDir, 'editor-host.png'), await host.page.screenshot());

    await click(page, { selector: '.card-editor__close' });
    await page.waitFor(() => document.querySelector('[aria-label="Редактор карточки"]') === null, null, 'the editor to close');
    await page.waitFor(
      (title: string) => [...document.querySelectorAll('.board-card__title')].some((shown) => shown.textContent === title),
      'Собрать стенд к пятнице',
      'the new title on the board',
    );
  });
});
