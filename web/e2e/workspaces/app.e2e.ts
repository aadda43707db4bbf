// The built app in Chromium against the local service, as people use it: a message the peer pins
// in a direct chat reaches the open chat's pinned list live, is still there after a reload and
// jumps to its message; messages pinned and unpinned from their own menus, in a direct chat and
// in a topic (with its pinned bar), follow on the other side at once; an owner
// gives a workspace its picture from the workspace menu, which every member's sidebar then shows,
// while a member is offered no such item and is refused when calling the route directly.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { openSignedIn, startAppService } from '../support/webApp';

const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-workspace-screens');
const wide = { width: 1200, height: 800 };

const chromium = useBrowser();
let service: LocalService;
type Person = { username: string; email: string; password: string; user_id: string; token: string };
let olga: Person;
let mia: Person;

beforeAll(async () => {
  service = await startAppService({ testMode: true });
  const names = ['wsapp_olga', 'wsapp_mia'];
  const users = names.map((username) => ({ username, email: `${username}@example.test`, password: `${username}-pass-1`, verified: true }));
  const seeded = await service.control<{ users: Array<{ user_id: string; token: string }> }>('/__test/seed', { users, contacts: [names] });
  [olga, mia] = users.map((user, i) => ({ ...user, ...seeded.users[i] }));
});
afterAll(async () => {
  await service?.stop();
});

async function signed_in(person: Person): Promise<Page> {
  const page = await openSignedIn(chromium, service.origin, person, { viewport: wide });
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
  return page;
}

function api(person: Person, path: string, init: RequestInit = {}): Promise<Response> {
  return fetch(`${service.origin}${path}`, { ...init, headers: { Authorization: `Bearer ${person.token}`, ...init.headers } });
}

/** Whether the row with the text is drawn inside its scrolling list's visible part. */
function in_view(page: Page, text: string): Promise<boolean> {
  return page.evaluate((wanted) => {
    const row = [...document.querySelectorAll('.message-list__row')].find((element) => element.textContent?.includes(wanted));
    let scroller = row?.parentElement ?? null;
    while (scroller && !/(auto|scroll)/.test(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
    if (!row || !scroller) return false;
    const shown = row.getBoundingClientRect();
    const frame = scroller.getBoundingClientRect();
    return shown.bottom > frame.top && shown.top < frame.bottom;
  }, text);
}

async function send(page: Page, text: string): Promise<void> {
  await page.locator('.chat-shell__composer-input').click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await page.locator('.message-list__row', { hasText: text }).waitFor();
}

describe('pins and pictures in the app', () => {
  it('a direct message the peer pins shows in the pinned list live and after a reload, and the list jumps to it', { timeout: 150_000 }, async () => {
    const page = await signed_in(olga);
    const chat = page.locator('.contact-row', { hasText: `@${mia.username}` });
    await chat.click();
    await send(page, 'закреплено <b>важное</b>');

    // The other side pins it; the open chat hears of it and shows it in its list at once.
    const stored = async () => {
      const history: { messages: Array<{ id: string; body: string }> } = await (await api(mia, `/api/messages/${olga.user_id}`)).json();
      return history.messages.find((m) => m.body.includes('закреплено'))?.id ?? null;
    };
    await expect.poll(stored, { timeout: 20_000 }).not.toBeNull();
    const message = { id: (await stored())! };
    const [low, high] = [olga.user_id, mia.user_id].sort();
    const pinned = await api(mia, '/api/pinned-messages', {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ context_type: 'dm', context_id: `dm:${low}:${high}`, message_id: message.id }),
    });
    expect(pinned.status).toBe(200);
    const list = page.getByRole('region', { name: 'Закреплённые сообщения' });
    await page.getByRole('button', { name: 'Закреплённые сообщения' }).click();
    await list.locator('.search-panel__result', { hasText: 'важное' }).waitFor();

    await page.reload();
    await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
    await chat.click();
    const pinnedRow = page.locator('.message-list__row', { hasText: 'закреплено <b>важное</b>' });

    await page.getByRole('button', { name: 'Закреплённые сообщения' }).click();
    await list.locator('.search-panel__result', { hasText: 'важное' }).click();
    await pinnedRow.locator('.bubble--flash').waitFor();
    expect(await in_view(page, 'закреплено <b>важное</b>')).toBe(true);
    expect(await page.locator('.message-list b').count()).toBe(0);
    await page.context().close();
  });

  it('an owner sets the workspace picture from its menu; members see it, and cannot change it', { timeout: 150_000 }, async () => {
    const created = await (await api(olga, '/api/workspaces', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ name: 'Ателье' }) })).json();
    const workspaceId: string = created.workspace.id;
    const added = await api(olga, `/api/workspaces/${workspaceId}/members`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ username: mia.username }) });
    expect(added.status).toBe(200);

    const [owner, member] = await Promise.all([signed_in(olga), signed_in(mia)]);
    const ownerRow = owner.locator('.ws-row', { hasText: 'Ателье' });
    const memberRow = member.locator('.ws-row', { hasText: 'Ателье' });
    // Without a picture the initial stands in.
    await expect.poll(() => memberRow.locator('.avatar-image').textContent()).toBe('А');
    await ownerRow.click();
    const rail = owner.locator('.topic-rail');

    // Something that is not an image is refused before anything is sent.
    const menu = rail.getByRole('button', { name: 'Меню пространства' });
    const alerts: string[] = [];
    owner.on('dialog', (dialog) => {
      alerts.push(dialog.message());
      void dialog.dismiss();
    });
    const pick = async (file: { name: string; mimeType: string; buffer: Buffer }) => {
      await menu.click();
      const chooser = owner.waitForEvent('filechooser');
      await owner.getByRole('menuitem', { name: 'Изменить аватар' }).click();
      await (await chooser).setFiles(file);
    };
    await pick({ name: 'note.html', mimeType: 'text/html', buffer: Buffer.from('<script>alert(1)</script>') });
    await expect.poll(() => alerts).toEqual(['Выберите изображение']);

    const png = Buffer.from(
      await owner.evaluate(() => {
        const canvas = document.createElement('canvas');
        canvas.width = 96;
        canvas.height = 64;
        const context = canvas.getContext('2d')!;
        context.fillStyle = '#d94f30';
        context.fillRect(0, 0, 96, 64);
        return canvas.toDataURL('image/png').split(',')[1];
      }),
      'base64',
    );
    await pick({ name: 'logo.png', mimeType: 'image/png', buffer: png });
    const crop = owner.getByRole('dialog', { name: 'Кадрирование' });
    await crop.locator('.image-crop__stage--ready').waitFor();
    await crop.getByRole('button', { name: 'Готово' }).click();
    await crop.waitFor({ state: 'detached' });

    // The picture is served as an image the browser draws, in the rail and in both sidebars.
    // The crop is square, whatever the shape of the picked picture.
    const drawn = (page: Page, selector: string) =>
      page
        .locator(selector)
        .locator('img')
        .evaluate((img: HTMLImageElement) => (!img.complete || img.naturalWidth === 0 ? 'not drawn' : img.naturalWidth === img.naturalHeight ? 'square' : 'not square'))
        .catch(() => 'no picture');
    await expect.poll(() => drawn(owner, '.topic-rail__title')).toBe('square');
    await expect.poll(() => drawn(owner, '.ws-row:has-text("Ателье")')).toBe('square');
    await expect.poll(() => drawn(member, '.ws-row:has-text("Ателье")'), { timeout: 15_000 }).toBe('square');
    const src = await owner.locator('.topic-rail__title img').getAttribute('src');
    expect(src).toMatch(/^https?:\/\/[^/]+\/media\/workspace-avatars\/[0-9a-f-]{36}$/);
    expect((await fetch(src!)).headers.get('x-content-type-options')).toBe('nosniff');
    expect(alerts).toEqual(['Выберите изображение']);
    await owner.screenshot({ path: join(shotDir, 'workspace-avatar-wide.png') });

    // A member is offered no picture change, and calling the route directly changes nothing.
    await memberRow.click();
    await member.locator('.topic-rail__title', { hasText: 'Ателье' }).waitFor();
    await member.locator('.topic-rail').getByRole('button', { name: 'Меню пространства' }).click();
    await member.getByRole('menuitem', { name: 'Участники', exact: true }).waitFor();
    expect(await member.getByRole('menuitem', { name: 'Изменить аватар' }).count()).toBe(0);
    await member.keyboard.press('Escape');
    const svg = '<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>';
    const refused = await api(mia, `/api/workspaces/${workspaceId}/avatar`, { method: 'POST', headers: { 'Content-Type': 'image/svg+xml' }, body: svg });
    expect(refused.status).toBe(403);
    expect((await refused.json()).error).toBe('FORBIDDEN_ADMIN');
    const ownerSvg = await api(olga, `/api/workspaces/${workspaceId}/avatar`, { method: 'POST', headers: { 'Content-Type': 'image/svg+xml' }, body: svg });
    expect(ownerSvg.status).toBe(415);
    const listed = await (await api(mia, '/api/workspaces')).json();
    expect(src!.endsWith(listed.workspaces[0].avatar_url)).toBe(true);
    await Promise.all([owner.context().close(), member.context().close()]);
  });

  it('pins and unpins from the message menu in a direct chat and a topic; the other side follows live', { timeout: 150_000 }, async () => {
    const created = await (await api(olga, '/api/workspaces', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ name: 'Пины' }) })).json();
    const workspaceId: string = created.workspace.id;
    const added = await api(olga, `/api/workspaces/${workspaceId}/members`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ username: mia.username }) });
    expect(added.status).toBe(200);
    const [writer, reader] = await Promise.all([signed_in(olga), signed_in(mia)]);

    const row = (page: Page, text: string) => page.locator('.message-list__row', { hasText: text });
    const pinnedList = (page: Page) => page.getByRole('region', { name: 'Закреплённые сообщения' });
    const showPinnedList = async (page: Page) => {
      if ((await pinnedList(page).count()) === 0) await page.getByRole('button', { name: 'Закреплённые сообщения' }).click();
      await pinnedList(page).waitFor();
    };
    /** Opens the message's menu and picks `item`; the toast confirms what the service did. */
    const fromMenu = async (page: Page, text: string, item: 'Закрепить' | 'Открепить', toast: string) => {
      await row(page, text).locator('.bubble').click();
      await page.getByRole('menuitem', { name: item, exact: true }).click();
      await page.locator('.chat-shell__pin-toast', { hasText: toast }).waitFor();
    };
    const listed = (page: Page, text: string) => pinnedList(page).locator('.search-panel__result', { hasText: text });

    for (const place of ['direct chat', 'topic'] as const) {
      const text = `${place}: закрепи меня`;
      if (place === 'direct chat') {
        await writer.locator('.contact-row', { hasText: `@${mia.username}` }).click();
        await reader.locator('.contact-row', { hasText: `@${olga.username}` }).click();
      } else {
        for (const page of [writer, reader]) {
          await page.locator(`.ws-row[data-workspace-id="${workspaceId}"]`).click();
          await page.locator('.topic-row', { hasText: 'general' }).click();
          await page.locator('.chat-head__title', { hasText: '#general' }).waitFor();
        }
      }
      await send(writer, text);
      await row(reader, text).waitFor();
      await showPinnedList(reader);
      await showPinnedList(writer);
      expect(await listed(reader, text).count()).toBe(0);

      // The author pins it: a mark on the bubble, and the reader's open list follows live.
      await fromMenu(writer, text, 'Закрепить', 'Сообщение закреплено');
      await row(writer, text).locator('.bubble__pin-mark').waitFor();
      await listed(writer, text).waitFor();
      await listed(reader, text).waitFor();
      await row(reader, text).locator('.bubble__pin-mark').waitFor();
      if (place === 'topic') {
        // A topic also shows the pinned message in a bar under its header; a tap jumps to it.
        const bar = reader.locator('.chat-shell__pinned-bar', { hasText: text });
        await bar.click();
        await row(reader, text).locator('.bubble--flash').waitFor();
        await writer.screenshot({ path: join(shotDir, 'message-pinned-topic-wide.png') });
      }

      // The other member, with no say over the workspace, unpins it: gone on both sides.
      await fromMenu(reader, text, 'Открепить', 'Сообщение откреплено');
      await listed(reader, text).waitFor({ state: 'detached' });
      await listed(writer, text).waitFor({ state: 'detached' });
      await row(writer, text).locator('.bubble__pin-mark').waitFor({ state: 'detached' });
      await reader.locator('.chat-shell__pinned-bar').waitFor({ state: 'detached' });
      // The toast goes by itself.
      await reader.locator('.chat-shell__pin-toast').waitFor({ state: 'detached' });
    }

    await Promise.all([writer.context().close(), reader.context().close()]);
  });
});
