// The steps two new people take through the app against the local service, written once over a
// PageDriver so the same road is walked in Debian's Chromium and in the desktop host: register,
// become contacts, write, answer, edit, react, delete, send a picture, a file and a voice message,
// forward into a vault, search, open a pinned message, and find it all again after a reload.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { LocalService } from './localService';
import { click, fill, hold, wait_gone, wait_shown, type PageDriver, type Target } from './pageDriver';

export type Newcomer = { username: string; email: string; password: string };

export const message_row = (text: string): Target => ({ selector: '.message-list__row .bubble__content', text });
const menu_item = (label: string): Target => ({ selector: '.bubble__actions [role="menuitem"]', text: label });
export const contact_row = (username: string): Target => ({ selector: '.contact-row', text: `@${username}` });
const COMPOSER = '.chat-shell__composer-input';

/** Registers through the welcome screen's form and waits for the signed-in socket. */
export async function register(side: PageDriver, person: Newcomer): Promise<void> {
  await wait_shown(side, { selector: '[data-testid="welcome-screen"]' }, 30_000);
  await click(side, { selector: '[role="tab"]', text: 'Регистрация' });
  await wait_shown(side, { selector: 'input[name="reg-email"]' });
  for (const [name, value] of [
    ['reg-email', person.email],
    ['reg-password', person.password],
    ['reg-password2', person.password],
    ['username', person.username],
  ]) {
    await fill(side, `input[name="${name}"]`, value);
  }
  await click(side, { selector: 'button', text: 'Создать аккаунт' });
  await signed_in(side);
}

export async function signed_in(side: PageDriver): Promise<void> {
  await wait_shown(side, { selector: '.topbar__conn', text: 'онлайн // авторизован' }, 30_000);
}

/** One asks for the other by name from the sidebar; the other accepts; both see the contact. */
export async function become_contacts(asker: PageDriver, askerName: string, answerer: PageDriver, answererName: string): Promise<void> {
  await click(asker, { selector: 'button[aria-label="Действия"]' });
  await click(asker, { selector: '[role="menuitem"]', text: 'Добавить друга' });
  await wait_shown(asker, { selector: '#sidebar-section-dm .sidebar-section__input' });
  await fill(asker, '#sidebar-section-dm .sidebar-section__input', answererName);
  await click(asker, { selector: '#sidebar-section-dm .sidebar-section__ok' });
  await click(answerer, { selector: '.chats-section__request .chats-section__accept' });
  await wait_shown(answerer, contact_row(askerName));
  await wait_shown(asker, contact_row(answererName));
}

export async function open_chat(side: PageDriver, peerName: string): Promise<void> {
  await click(side, contact_row(peerName));
  await wait_shown(side, { selector: '.chat-head__title', text: `@${peerName}` });
}

/** Types into the composer and sends with Enter; the bubble shows. */
export async function send_text(side: PageDriver, text: string): Promise<void> {
  await click(side, { selector: COMPOSER });
  await side.insertText(text);
  await side.pressEnter();
  await wait_shown(side, message_row(text));
}

/** The unread count on the peer's row in the sidebar ('' when none is shown). */
export function unread_badge(side: PageDriver, peerName: string): Promise<string> {
  return side.evaluate(
    (name) =>
      [...document.querySelectorAll('.contact-row')].find((element) => element.textContent?.includes(`@${name}`))?.querySelector('.contact-row__badge')?.textContent ?? '',
    peerName,
  );
}

export async function wait_badge(side: PageDriver, peerName: string, count: string): Promise<void> {
  await side.waitFor(
    ([name, wanted]) => ([...document.querySelectorAll('.contact-row')].find((element) => element.textContent?.includes(`@${name}`))?.querySelector('.contact-row__badge')?.textContent ?? '') === wanted,
    [peerName, count],
    `${side.name}: the unread badge of @${peerName} to read "${count}"`,
  );
}

async function choose_from_menu(side: PageDriver, text: string, label: string): Promise<void> {
  await click(side, message_row(text));
  await click(side, menu_item(label));
}

export async function reply(side: PageDriver, to: string, answer: string): Promise<void> {
  await choose_from_menu(side, to, 'Ответить');
  await send_text(side, answer);
  await wait_shown(side, { selector: '.message-list__row', text: answer });
}

/** Whether the bubble of `text` carries a reply quote of `quoted`. */
export function quotes(side: PageDriver, text: string, quoted: string): Promise<boolean> {
  return side.waitFor(
    ([own, parent]) =>
      [...document.querySelectorAll('.message-list__row')].some(
        (element) => element.querySelector('.bubble__content')?.textContent?.includes(own) && element.querySelector('.bubble__reply-text')?.textContent?.includes(parent),
      ),
    [text, quoted],
    `${side.name}: "${text}" quoting "${quoted}"`,
  );
}

/** Edits an own message: the composer takes its text, which is replaced and sent. */
export async function edit(side: PageDriver, from: string, to: string): Promise<void> {
  await choose_from_menu(side, from, 'Редактировать');
  await side.waitFor((text) => document.querySelector('.chat-shell__composer-input')?.textContent === text, from, `${side.name}: the composer to hold "${from}"`);
  await side.evaluate((selector) => {
    const input = document.querySelector<HTMLElement>(selector)!;
    input.focus();
    const range = document.createRange();
    range.selectNodeContents(input);
    const selection = getSelection()!;
    selection.removeAllRanges();
    selection.addRange(range);
  }, COMPOSER);
  await side.insertText(to);
  await side.pressEnter();
  await wait_edited(side, to);
}

export async function wait_edited(side: PageDriver, text: string): Promise<void> {
  await side.waitFor(
    (wanted) => [...document.querySelectorAll('.message-list__row')].some((element) => element.querySelector('.bubble__content')?.textContent?.includes(wanted) && element.querySelector('.bubble__edited')),
    text,
    `${side.name}: "${text}" marked as edited`,
  );
}

export async function react(side: PageDriver, text: string, reaction: string): Promise<void> {
  await click(side, message_row(text));
  await click(side, { selector: `.bubble__actions button[aria-label="${reaction}"]` });
  await wait_reaction(side, text);
}

export async function wait_reaction(side: PageDriver, text: string): Promise<void> {
  await side.waitFor(
    (wanted) => [...document.querySelectorAll('.message-list__row')].some((element) => element.querySelector('.bubble__content')?.textContent?.includes(wanted) && element.querySelector('.bubble__reaction')),
    text,
    `${side.name}: a reaction under "${text}"`,
  );
}

export async function delete_message(side: PageDriver, text: string): Promise<void> {
  await choose_from_menu(side, text, 'Удалить');
  await wait_gone(side, message_row(text));
}

/** A picture and a plain file made on disk for the pickers. */
export function attachment_files(): { dir: string; picture: string; file: string; fileName: string } {
  const dir = mkdtempSync(join(tmpdir(), 'zev-road-'));
  const picture = join(dir, 'закат.png');
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=size=160x120', '-frames:v', '1', picture]);
  const fileName = 'заметки <b>1.txt';
  const file = join(dir, fileName);
  writeFileSync(file, 'список покупок\n'.repeat(64));
  return { dir, picture, file, fileName };
}

/** "Фото": the preview opens, its "Отправить" puts the picture in the draft, Enter sends it. */
export async function send_picture(side: PageDriver, path: string): Promise<void> {
  await side.setFiles('.chat-shell__composer input[type="file"][accept="image/*"]', [path]);
  await side.waitFor(() => (document.querySelector<HTMLImageElement>('.image-send-preview img')?.naturalWidth ?? 0) > 0, null, `${side.name}: the picture in the preview`);
  await click(side, { selector: '.image-send-preview button', text: 'Отправить' });
  await wait_shown(side, { selector: '.chat-shell__attachment-draft' });
  await click(side, { selector: '.chat-shell__send.is-active' });
  await wait_picture(side);
}

/** A picture card whose image has loaded. */
export async function wait_picture(side: PageDriver): Promise<void> {
  await side.waitFor(
    () => [...document.querySelectorAll<HTMLImageElement>('.message-list__row .bubble__media-img')].some((image) => image.complete && image.naturalWidth > 0),
    null,
    `${side.name}: a loaded picture in the chat`,
    30_000,
  );
}

export async function send_file(side: PageDriver, path: string, name: string): Promise<void> {
  await side.setFiles('.chat-shell__composer input[type="file"]:not([accept])', [path]);
  await wait_shown(side, { selector: '.chat-shell__attachment-draft' });
  await click(side, { selector: '.chat-shell__send.is-active' });
  await wait_shown(side, { selector: '.message-list__row .file-card__name', text: name }, 30_000);
}

/** Holds the microphone button until a second of sound is recorded (needs a fake microphone). */
export async function send_voice(side: PageDriver): Promise<void> {
  await hold(side, { selector: '.voice-recorder__btn' }, () =>
    side.waitFor(() => /^0:01/.test(document.querySelector('.voice-recorder__hint')?.textContent ?? ''), null, `${side.name}: a second of recording`).then(() => undefined),
  );
  await wait_shown(side, { selector: '.message-list__row .voice-card' }, 30_000);
}

/** Plays the voice card until its button offers the pause, which needs the recording fetched and decoded. */
export async function play_voice(side: PageDriver): Promise<void> {
  await click(side, { selector: '.voice-card__play[aria-label="Воспроизвести"]' }, 30_000);
  await wait_shown(side, { selector: '.voice-card__play[aria-label="Пауза"]' });
}

export async function create_vault(side: PageDriver, name: string): Promise<void> {
  await click(side, { selector: 'button[aria-label="Меню раздела Личное"]' });
  await click(side, { selector: '[role="menuitem"]', text: 'Новые заметки' });
  await wait_shown(side, { selector: '#sidebar-section-vaults .sidebar-section__input' });
  await fill(side, '#sidebar-section-vaults .sidebar-section__input', name);
  await click(side, { selector: '#sidebar-section-vaults .sidebar-section__ok' });
  await wait_shown(side, { selector: '.vault-row__main', text: name });
}

/** Whether an open dialog's backdrop lies over the composer, as a modal dialog must. */
export function composer_under_dialog(side: PageDriver): Promise<boolean> {
  return side.evaluate((selector) => {
    const box = document.querySelector(selector)!.getBoundingClientRect();
    return document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)?.closest('.dialog-frame__backdrop') != null;
  }, COMPOSER);
}

/** `whileOpen` runs once the dialog shows, before a target is chosen. */
export async function forward_to_vault(side: PageDriver, text: string, vault: string, whileOpen?: () => Promise<void>): Promise<void> {
  await choose_from_menu(side, text, 'Переслать');
  await wait_shown(side, { selector: '[aria-label="Переслать сообщение"] .forward-dialog__entry', text: vault });
  await whileOpen?.();
  await click(side, { selector: '[aria-label="Переслать сообщение"] .forward-dialog__entry', text: vault });
  await wait_shown(side, { selector: '.forward-dialog__done', text: `Переслано в ${vault}` });
  await wait_gone(side, { selector: '[aria-label="Переслать сообщение"]' });
}

/** The texts of the notes the service keeps in the person's vault of that name. */
export async function vault_notes(service: LocalService, person: Newcomer, vaultName: string): Promise<string[]> {
  const { token } = await service.control<{ token: string }>('/__test/token', { username: person.username });
  const headers = { Authorization: `Bearer ${token}` };
  const vaults = (await (await fetch(`${service.origin}/api/vaults`, { headers })).json()) as Array<{ id: string; name: string }>;
  const vault = vaults.find((v) => v.name === vaultName);
  if (!vault) return [];
  const notes = (await (await fetch(`${service.origin}/api/vaults/${vault.id}/messages`, { headers })).json()) as { messages: Array<{ body: string; deleted: boolean }> };
  return notes.messages.filter((m) => !m.deleted).map((m) => (JSON.parse(m.body) as { body: string }).body);
}

/** "Поиск в чате": the query finds the message, and choosing it flashes its bubble. */
export async function search_and_jump(side: PageDriver, query: string, text: string): Promise<void> {
  await click(side, { selector: '.chat-head__button[aria-label="Поиск в чате"]' });
  await click(side, { selector: '[aria-label="Поиск в чате"] .search-panel__input' });
  await side.insertText(query);
  await click(side, { selector: '[aria-label="Поиск в чате"] .search-panel__result', text });
  await wait_flashed(side, text);
}

export async function open_pinned_and_jump(side: PageDriver, text: string): Promise<void> {
  await click(side, { selector: '.chat-head__button[aria-label="Закреплённые сообщения"]' });
  await click(side, { selector: '[aria-label="Закреплённые сообщения"] .search-panel__result', text });
  await wait_flashed(side, text);
}

async function wait_flashed(side: PageDriver, text: string): Promise<void> {
  await side.waitFor(
    (wanted) => [...document.querySelectorAll('.bubble--flash .bubble__content')].some((element) => element.textContent?.includes(wanted)),
    text,
    `${side.name}: the bubble of "${text}" highlighted`,
  );
}

/** Pins a message from its menu; the bubble carries the pin mark. */
export async function pin(side: PageDriver, text: string): Promise<void> {
  await choose_from_menu(side, text, 'Закрепить');
  await side.waitFor(
    (wanted) => [...document.querySelectorAll('.message-list__row')].some((element) => element.querySelector('.bubble__content')?.textContent?.includes(wanted) && element.querySelector('.bubble__pin-mark')),
    text,
    `${side.name}: the pin mark on "${text}"`,
  );
}

/** Whether markup in message text reached the page as elements. */
export function has_markup_from_text(side: PageDriver): Promise<boolean> {
  return side.evaluate(() => document.querySelector('.message-list b, .file-card__name b') !== null, null);
}

export type Road = {
  service: LocalService;
  /** The first person: writes first, sends the picture and the file, keeps a vault, searches. */
  anna: PageDriver;
  /** The second person: answers, reacts, pins, records the voice message (needs a fake microphone). */
  boris: PageDriver;
  people: { anna: Newcomer; boris: Newcomer };
};

const FIRST = 'Привет, <b>Борис</b>!';
const EDITED = 'Привет, Борис! Исправлено';
const ANSWER = 'И тебе привет';
const EXTRA = 'это будет удалено';

/**
 * The road as a sequence of cases in the calling describe block; each case goes on from where
 * the one before it stopped, so they run in order and share the two signed-in pages.
 */
export function walk_main_road(road: () => Road): void {
  let files: ReturnType<typeof attachment_files>;
  beforeAll(() => {
    files = attachment_files();
  });
  afterAll(() => rmSync(files.dir, { recursive: true, force: true }));
  const names = () => road().people;

  it('both register through the welcome screen and become contacts', { timeout: 90_000 }, async () => {
    const { anna, boris } = road();
    await Promise.all([register(anna, names().anna), register(boris, names().boris)]);
    await become_contacts(anna, names().anna.username, boris, names().boris.username);
  });

  it('a text raises the unread badge until it is read; a reply, an edit, a reaction and a deletion reach the other side', { timeout: 90_000 }, async () => {
    const { anna, boris } = road();
    const [annaName, borisName] = [names().anna.username, names().boris.username];
    await open_chat(anna, borisName);
    await send_text(anna, FIRST);
    await wait_badge(boris, annaName, '1');
    await open_chat(boris, annaName);
    await wait_shown(boris, message_row(FIRST));
    await wait_badge(boris, annaName, '');

    await reply(boris, FIRST, ANSWER);
    expect(await quotes(anna, ANSWER, FIRST)).toBe(true);
    await edit(anna, FIRST, EDITED);
    await wait_edited(boris, EDITED);
    await react(boris, EDITED, 'Нравится');
    await wait_reaction(anna, EDITED);
    await send_text(anna, EXTRA);
    await wait_shown(boris, message_row(EXTRA));
    await delete_message(anna, EXTRA);
    await wait_gone(boris, message_row(EXTRA));
    expect(await has_markup_from_text(anna)).toBe(false);
    expect(await has_markup_from_text(boris)).toBe(false);
  });

  it('a picture and a file go one way and a voice message the other', { timeout: 120_000 }, async () => {
    const { anna, boris } = road();
    await send_picture(anna, files.picture);
    await wait_picture(boris);
    await send_file(anna, files.file, files.fileName);
    await wait_shown(boris, { selector: '.message-list__row .file-card__name', text: files.fileName }, 30_000);
    await send_voice(boris);
    await play_voice(anna);
    expect(await has_markup_from_text(boris)).toBe(false);
  });

  it('a message forwarded into a vault, found by the chat search, pinned from its menu by the other side and opened from the pinned list', { timeout: 90_000 }, async () => {
    const { anna, boris, service } = road();
    await create_vault(anna, 'Архив');
    await forward_to_vault(anna, ANSWER, 'Архив');
    expect(await vault_notes(service, names().anna, 'Архив')).toEqual([ANSWER]);
    // The vault opens in the pane even though registering left settings open; a device that
    // never held the key pair shows no vault notes.
    await click(anna, { selector: '.vault-row__main', text: 'Архив' });
    await wait_shown(anna, { selector: '.chat-shell__empty-state', text: 'запишите заметку' });
    await open_chat(anna, names().boris.username);
    await search_and_jump(anna, 'исправ', EDITED);
    await pin(boris, EDITED);
    await open_pinned_and_jump(anna, EDITED);
  });

  it('after both sides reload, the chat, its pin, the vault and the read state are all still there', { timeout: 120_000 }, async () => {
    const { anna, boris } = road();
    const [annaName, borisName] = [names().anna.username, names().boris.username];
    await Promise.all([anna.reload(), boris.reload()]);
    await Promise.all([signed_in(anna), signed_in(boris)]);
    await wait_shown(boris, contact_row(annaName));
    expect(await unread_badge(boris, annaName)).toBe('');
    for (const [side, peer] of [
      [anna, borisName],
      [boris, annaName],
    ] as const) {
      await open_chat(side, peer);
      await wait_edited(side, EDITED);
      expect(await quotes(side, ANSWER, EDITED)).toBe(true);
      await wait_reaction(side, EDITED);
      await wait_picture(side);
      await wait_shown(side, { selector: '.message-list__row .file-card__name', text: files.fileName });
      await wait_shown(side, { selector: '.message-list__row .voice-card' });
      expect(await side.evaluate((text) => document.querySelector('.message-list')!.textContent!.includes(text), EXTRA)).toBe(false);
    }
    await open_pinned_and_jump(anna, EDITED);
    await wait_shown(anna, { selector: '.vault-row__main', text: 'Архив' });
  });
}

