// The card editor in the built app against the local service: every field saves by itself
// (title, completion, assignee, labels, due date, description) and the checklist, comments and
// files have their own calls; a card edited at both ends ends as the last save left it; hostile
// text stays text, hostile file names are cleaned before saving and the longest texts show whole;
// a card link opens the board with that card's editor; a board vault's board adds its owner to
// every new card. Screens of the board and the editor in both themes, wide and narrow, go to
// ZEV_SCREENSHOT_DIR.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { openSignedIn, startAppService } from '../support/webApp';
import { api, board_cards, kanban_topic, seed_people, type BoardPlace, type Person } from './boardSetup';
import { add_card, card, column, open_board_from_rail, shown_titles } from './boardPage';

const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-board-screens');
const wide = { width: 1280, height: 800 };
const narrow = { width: 390, height: 844 };

const chromium = useBrowser();
let service: LocalService;
let olga: Person;
let mia: Person;
let place: BoardPlace;

beforeAll(async () => {
  service = await startAppService({ testMode: true });
  [olga, mia] = await seed_people(service, ['editor_olga', 'editor_mia']);
  place = await kanban_topic(service, olga, [mia], 'Бюро', 'Доска бюро');
});
afterAll(async () => {
  await service?.stop();
});

async function signed_in(person: Person, options: { viewport?: { width: number; height: number }; theme?: string } = {}): Promise<Page> {
  const page = await openSignedIn(chromium, service.origin, person, { viewport: options.viewport ?? wide, theme: options.theme });
  await page.locator('.topbar__conn', { hasText: 'онлайн // авторизован' }).waitFor({ timeout: 30_000 });
  return page;
}

async function open_editor(page: Page, title: string) {
  await card(page, title).click();
  const editor = page.getByRole('dialog', { name: 'Редактор карточки' });
  await editor.waitFor();
  return editor;
}

async function stored_card(title: string) {
  const cards = await board_cards(service, olga, place.boardId);
  return cards.find((c) => c.title === title) ?? null;
}

describe('the card editor', () => {
  it('saves every field by itself, and the checklist, comments and files with their own calls', { timeout: 180_000 }, async () => {
    const page = await signed_in(olga);
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: service.origin });
    await open_board_from_rail(page, 'Бюро', 'Доска бюро');
    await add_card(page, 'Надо сделать', 'Черновик');
    const editor = await open_editor(page, 'Черновик');

    await editor.getByLabel('Название карточки').fill('Отчёт за квартал');
    await editor.getByRole('button', { name: 'Добавить описание' }).click();
    await editor.locator('.card-description__area').fill('Собрать цифры, см. https://example.com/q');
    await editor.getByLabel('Метка #c85732').click();
    await editor.getByLabel('Метка #5b7fa5').click();
    await editor.getByRole('button', { name: 'Не назначен' }).click();
    await editor.getByRole('listbox', { name: 'Участники' }).getByRole('button', { name: mia.username }).click();
    await editor.getByPlaceholder('Не задано').fill('05.01.2031 09:30');
    await editor.getByPlaceholder('Не задано').press('Enter');
    await editor.getByRole('button', { name: 'Завершить' }).click();
    // The last change, the completion, saves last.
    await expect.poll(async () => (await stored_card('Отчёт за квартал')) as unknown as Record<string, unknown> | null, { timeout: 20_000 }).toMatchObject({ is_done: true });
    const saved = (await stored_card('Отчёт за квартал')) as unknown as Record<string, unknown>;
    expect(saved.description).toBe('Собрать цифры, см. https://example.com/q');
    expect(saved.assignee_id).toBe(mia.user_id);
    expect((saved.labels as Array<{ color: string; text: string }>).map((l) => [l.color, l.text])).toEqual([
      ['#c85732', 'Метка'],
      ['#5b7fa5', 'Метка'],
    ]);
    expect(new Date(saved.due_at as number).getFullYear()).toBe(2031);
    // The description shows as message text, its address a link.
    await editor.getByLabel('Название карточки').click();
    await expect.poll(() => editor.locator('.card-description__shown a').getAttribute('href')).toBe('https://example.com/q');

    // Checklist: three items, one ticked, the last dragged to the top by its handle.
    for (const text of ['Выгрузка', 'Сверка', 'Письмо']) {
      await editor.getByPlaceholder('+ добавить пункт').fill(text);
      await editor.getByPlaceholder('+ добавить пункт').press('Enter');
      await editor.locator('.card-checklist__text', { hasText: text }).waitFor();
    }
    await editor.locator('.card-checklist__item', { hasText: 'Сверка' }).getByRole('checkbox').check();
    const handle = editor.locator('.card-checklist__item', { hasText: 'Письмо' }).getByRole('button', { name: 'Перетащить пункт' });
    const top = editor.locator('.card-checklist__item', { hasText: 'Выгрузка' });
    const from = (await handle.boundingBox())!;
    const to = (await top.boundingBox())!;
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(from.x + from.width / 2, from.y - 10, { steps: 4 });
    await page.mouse.move(to.x + 20, to.y + 4, { steps: 8 });
    await page.mouse.up();
    await expect.poll(() => editor.locator('.card-checklist__text').allTextContents()).toEqual(['Письмо', 'Выгрузка', 'Сверка']);
    expect(await editor.locator('.card-checklist__progress-text').textContent()).toBe('1/3 · 33%');
    await expect
      .poll(async () => ((await stored_card('Отчёт за квартал'))?.checklist as Array<{ text: string; position: number }> | undefined)?.map((i) => `${i.position}:${i.text}`), { timeout: 20_000 })
      .toEqual(['1:Письмо', '2:Выгрузка', '3:Сверка']);

    // Comments render markdown; raw HTML and script links stay text.
    const comment = '**Важно**: <img src=x onerror="window.__owned=1"> [ссылка](javascript:window.__owned=1)';
    await editor.getByPlaceholder('сообщение...').fill(comment);
    await editor.getByPlaceholder('сообщение...').press('Enter');
    const shown = editor.locator('.card-comments__item').first();
    await shown.locator('strong', { hasText: 'Важно' }).waitFor();
    expect(await shown.locator('.card-comments__author').textContent()).toBe('Вы');
    expect(await shown.locator('img, a').count()).toBe(0);
    expect(await shown.textContent()).toContain('<img src=x');
    expect(await page.evaluate(() => (window as unknown as { __owned?: number }).__owned)).toBeUndefined();

    // Files: a picture and a file without a type, both shown, the file's size in bytes.
    const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005000201a5dd6e6e0000000049454e44ae426082', 'hex');
    await editor.locator('input[type="file"][accept="image/*"]').setInputFiles({ name: 'кадр.png', mimeType: 'image/png', buffer: png });
    await editor.locator('.card-attachments__preview img').waitFor();
    await editor.locator('input[type="file"]:not([accept])').setInputFiles({ name: 'заметки без типа', mimeType: '', buffer: Buffer.from('x'.repeat(2048)) });
    await editor.locator('.card-attachments__file', { hasText: 'заметки без типа' }).waitFor();
    expect(await editor.locator('.card-attachments__file-size').textContent()).toBe('2 KB');
    const attachments = await api<{ attachments: Array<{ file_name: string; mime: string }> }>(service, olga, `/api/boards/${place.boardId}/cards/${(await stored_card('Отчёт за квартал'))!.id}/attachments`);
    expect(attachments.attachments.map((a) => [a.file_name, a.mime])).toEqual([
      ['кадр.png', 'image/png'],
      ['заметки без типа', 'application/octet-stream'],
    ]);

    // The copy-link button writes the card's deep link.
    await editor.getByRole('button', { name: 'Скопировать ссылку' }).click();
    await editor.getByRole('button', { name: 'Скопировано' }).waitFor();
    const link = await page.evaluate(() => navigator.clipboard.readText());
    expect(link).toBe(`${service.origin}/?openCard=${place.workspaceId}/${place.topicId}/${(await stored_card('Отчёт за квартал'))!.id}`);

    // The card face shows what the editor set.
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    const face = card(page, 'Отчёт за квартал');
    await expect.poll(() => face.locator('.board-card__label').count()).toBe(2);
    expect(await face.getByLabel('Комментарии: 1').count()).toBe(1);
    expect(await face.getByLabel('Изображения: 1').count()).toBe(1);
    expect(await face.getByLabel('Файлы: 1').count()).toBe(1);
    expect(await face.locator('.board-card--done').count()).toBe(1);
    await page.context().close();
  });

  it('a card edited at both ends ends as the last save left it', { timeout: 120_000 }, async () => {
    await api(service, olga, `/api/boards/${place.boardId}/cards`, { column_id: place.columns[1].id, title: 'Общая' });
    const [first, second] = await Promise.all([signed_in(olga), signed_in(mia)]);
    for (const page of [first, second]) await open_board_from_rail(page, 'Бюро', 'Доска бюро');
    const firstEditor = await open_editor(first, 'Общая');
    const secondEditor = await open_editor(second, 'Общая');

    await firstEditor.getByLabel('Название карточки').fill('Общая — правка Ольги');
    await expect.poll(async () => (await board_cards(service, olga, place.boardId)).some((c) => c.title === 'Общая — правка Ольги'), { timeout: 20_000 }).toBe(true);
    // The second editor still holds its own copy, and its save is the whole card.
    await secondEditor.getByRole('button', { name: 'Добавить описание' }).click();
    await secondEditor.locator('.card-description__area').fill('правка Мии');
    await expect
      .poll(async () => (await board_cards(service, olga, place.boardId)).find((c) => c.description === 'правка Мии')?.title ?? null, { timeout: 20_000 })
      .toBe('Общая');
    await first.keyboard.press('Escape');
    await expect.poll(() => shown_titles(first, place.columns[1].name)).toContain('Общая');
    await first.context().close();
    await second.context().close();
  });

  it('hostile texts stay text and run nothing, hostile file names are cleaned, and the longest texts show whole', { timeout: 150_000 }, async () => {
    const markup = '<img src=x onerror="window.__owned=1">';
    const scriptLink = '[ссылка](javascript:window.__owned=1)';
    const done = place.columns[2];
    await api(service, olga, `/api/boards/${place.boardId}/columns`, { name: `${markup} колонка` });
    await api(service, olga, `/api/boards/${place.boardId}/cards`, { column_id: done.id, title: markup });
    // A description at the service's limit of 20,000 characters, opening with markup and script links.
    const opening = `${markup} ${scriptLink} <script>window.__owned=1</script> javascript:window.__owned=1\n`;
    const description = opening + 'Длинный текст без конца. '.repeat(800).slice(0, 20_000 - opening.length);
    const made = await api<{ card: { id: string } }>(service, olga, `/api/boards/${place.boardId}/cards`, { column_id: done.id, title: 'Опасное описание' });
    const cardPath = `/api/boards/${place.boardId}/cards/${made.card.id}`;
    await api(service, olga, cardPath, { description }, 'PATCH');
    await api(service, mia, `${cardPath}/comments`, { body: `${'>'.repeat(3000)} глубоко` });
    await api(service, mia, `${cardPath}/comments`, { body: `<a href="javascript:window.__owned=1">жми</a> ${scriptLink} ![x](javascript:window.__owned=1)` });
    // A file whose name climbs out of the downloads folder and carries markup, served as HTML.
    const bytes = Buffer.from('<script>window.__owned=1</script>');
    const stored = await fetch(`${service.origin}/api/workspaces/${place.workspaceId}/topics/${place.topicId}/blobs`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${mia.token}`, 'Content-Type': 'application/octet-stream' },
      body: bytes,
    }).then((res) => res.json() as Promise<{ blob_id: string }>);
    const fileName = `../../${markup}.sh`;
    await api(service, mia, `${cardPath}/attachments`, {
      blob_id: stored.blob_id,
      storage_kind: 'workspace',
      storage_owner_id: place.workspaceId,
      file_name: fileName,
      mime: 'text/html',
      byte_size: bytes.length,
    });

    const page = await signed_in(olga);
    await open_board_from_rail(page, 'Бюро', 'Доска бюро');
    await card(page, markup).waitFor();
    // A column's name is cut on its head and whole in its tooltip.
    const names = await page.locator('.board-column__name').evaluateAll((heads) => heads.map((head) => head.getAttribute('title')));
    expect(names).toContain(`${markup} колонка`);
    expect(await card(page, 'Опасное описание').locator('.board-card__snippet').textContent()).toContain(opening.trim().slice(0, 40));
    expect(await page.locator('.kanban-board img, .kanban-board a').count()).toBe(0);

    const editor = await open_editor(page, 'Опасное описание');
    const shown = editor.locator('.card-description__shown');
    await expect.poll(async () => (await shown.textContent())?.length ?? 0).toBeGreaterThan(19_000);
    expect(await shown.textContent()).toContain('<script>window.__owned=1</script>');
    expect(await shown.locator('img, script').count()).toBe(0);
    expect(await shown.locator('a[href^="javascript"]').count()).toBe(0);
    // A quote nested three thousand deep is shown as written; script links in comments are no links.
    const comments = editor.locator('.card-comments__item');
    await expect.poll(() => comments.count()).toBe(2);
    expect(await comments.nth(0).textContent()).toContain('>>> глубоко');
    expect(await comments.nth(1).locator('img, a').count()).toBe(0);
    expect(await comments.nth(1).textContent()).toContain('<a href="javascript:window.__owned=1">жми</a>');
    expect(await comments.nth(0).locator('.card-comments__author').textContent()).toBe(mia.username);

    // The file is a file row, not a picture, and saves under a name that stays in the folder.
    const row = editor.locator('.card-attachments__file', { hasText: fileName });
    expect(await editor.locator('.card-attachments__preview').count()).toBe(0);
    const [download] = await Promise.all([page.waitForEvent('download'), row.locator('.card-attachments__file-open').click()]);
    expect(download.suggestedFilename()).not.toMatch(/[\\/<>]/);
    expect(download.suggestedFilename()).toMatch(/\.sh$/);

    // A title longer than a card's 512 characters is cut where it is typed.
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    await column(page, place.columns[0].name).getByRole('button', { name: 'Добавить карточку' }).click();
    const dialog = page.getByRole('dialog', { name: 'Новая карточка' });
    await dialog.getByLabel('Название карточки').click();
    await page.keyboard.insertText('я'.repeat(600));
    expect((await dialog.getByLabel('Название карточки').inputValue()).length).toBe(512);
    await dialog.getByRole('button', { name: 'Создать' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(async () => (await board_cards(service, olga, place.boardId)).some((c) => c.title === 'я'.repeat(512))).toBe(true);
    const longest = (await board_cards(service, olga, place.boardId)).find((c) => c.title === 'я'.repeat(512))!;
    await api(service, olga, `/api/boards/${place.boardId}/cards/${longest.id}`, undefined, 'DELETE');

    expect(await page.evaluate(() => (window as unknown as { __owned?: number }).__owned)).toBeUndefined();
    await page.context().close();
  });

  it('a card link opens the board with that card in the editor', { timeout: 90_000 }, async () => {
    const made = await api<{ card: { id: string } }>(service, olga, `/api/boards/${place.boardId}/cards`, { column_id: place.columns[0].id, title: 'По ссылке' });
    const page = await signed_in(mia);
    await page.goto(`${service.origin}/?openCard=${place.workspaceId}/${place.topicId}/${made.card.id}`);
    const editor = page.getByRole('dialog', { name: 'Редактор карточки' });
    await editor.waitFor({ timeout: 30_000 });
    expect(await editor.getByLabel('Название карточки').inputValue()).toBe('По ссылке');
    expect(page.url()).not.toContain('openCard');
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    await page.context().close();
  });

  it('a board vault opens its board, and every card made there is its owner’s', { timeout: 90_000 }, async () => {
    await api(service, olga, '/api/vaults', { name: 'Мой план', vault_type: 'board' });
    const page = await signed_in(olga);
    await page.locator('.vault-row', { hasText: 'Мой план' }).click();
    await page.locator('.kanban-board .board-column').first().waitFor();
    expect(await page.locator('.board-head__title').textContent()).toBe('#Мой план');
    await add_card(page, 'Надо сделать', 'Личное');
    await expect.poll(() => card(page, 'Личное').locator('.board-card__assignee').count()).toBe(1);
    await page.context().close();
  });

  it.each([
    ['wide', 'basalt', wide],
    ['wide', 'vessa', wide],
    ['narrow', 'basalt', narrow],
    ['narrow', 'vessa', narrow],
  ])('looks right %s in the %s theme', { timeout: 90_000 }, async (layout, theme, viewport) => {
    const page = await signed_in(olga, { viewport, theme });
    if (layout === 'narrow') {
      await page.locator('.mobile-bottom-nav').getByText('ПРОСТРАНСТВА').click();
      await page.locator('.ws-row', { hasText: 'Бюро' }).click();
      await page.locator('.topic-row', { hasText: 'Доска бюро' }).click();
      await page.locator('.kanban-board .board-column').first().waitFor();
    } else {
      await open_board_from_rail(page, 'Бюро', 'Доска бюро');
    }
    await card(page, 'Отчёт за квартал').waitFor();
    await page.screenshot({ path: join(shotDir, `board-${layout}-${theme}.png`) });
    await card(page, 'Отчёт за квартал').click();
    await page.getByRole('dialog', { name: 'Редактор карточки' }).locator('.card-comments__item').first().waitFor();
    await page.screenshot({ path: join(shotDir, `editor-${layout}-${theme}.png`) });
    await page.context().close();
  });
});
