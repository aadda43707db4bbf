// Direct messages between two people in Debian's Chromium, against the local service, through
// the app's own provider tree: live sends both ways with replies, edits, reactions, deletions
// and forwards; read marks back to the sender; a message written while the socket is down and
// delivered once when it returns; a reload in the middle of sending; paging back to the first
// message on a new device; and the sync repair when a live frame shows a gap.
import { describe, expect, it } from 'vitest';
import { by_text, open_as, open_chat, outbox_size, seed_pair, send_text, server_history, shown, socket_ready, stored_texts, useChatService, wait_shown } from './chatSession';

const service = useChatService();

describe('direct messages between two people', () => {
  it('text, reply, edit, reaction, forward and delete reach the other side live, and the read mark reaches the sender', async () => {
    const [ann, ben] = await seed_pair();
    const [annTab, benTab] = await Promise.all([open_as(ann), open_as(ben)]);
    await open_chat(annTab, ben);

    await send_text(annTab, 'Привет, <b>Бен</b> javascript:alert(1)');
    const [sent] = await wait_shown(annTab, (rows) => rows.length === 1 && !rows[0].pending, 'the ack clears pending');
    await open_chat(benTab, ann);
    await wait_shown(benTab, (rows) => by_text(rows, 'Привет, <b>Бен</b> javascript:alert(1)') !== undefined, 'the message reaches Ben');
    await wait_shown(annTab, (rows) => rows[0].read, 'Ben has the chat open: the read mark reaches Ann');

    // Ben answers with a reply to it.
    await benTab.evaluate((target) => window.chatDispatch!({ type: 'set-chat-reply-to', draft: { messageId: target.id, from_id: target.from_id, previewText: 'x' } }), sent);
    await send_text(benTab, 'ответ');
    await wait_shown(annTab, (rows) => by_text(rows, 'ответ') !== undefined, 'the reply reaches Ann');
    const replyTo = await annTab.evaluate(() => {
      const row = window.chat!.chatState.messages.find((m) => m.plaintext.includes('ответ'));
      return (JSON.parse(row!.plaintext) as { reply_to: string | null }).reply_to;
    });
    expect(replyTo).toBe(sent.id);

    // Ann edits her message; Ben reacts to it.
    expect(await annTab.evaluate((id) => window.chat!.editMessage!(window.chat!.chatState.messages.find((m) => m.id === id)!, 'исправлено'), sent.id)).toBe(true);
    await wait_shown(benTab, (rows) => rows.some((r) => r.id === sent.id && r.text === 'исправлено'), 'the edit reaches Ben');
    await benTab.evaluate((id) => window.chat!.toggleReaction!(window.chat!.chatState.messages.find((m) => m.id === id)!, '👍', false), sent.id);
    await wait_shown(annTab, (rows) => rows.some((r) => r.type === 'reaction'), 'the reaction reaches Ann');

    // Ben forwards Ann's message back to her as his own copy.
    const forwarded = await benTab.evaluate(
      ({ id, annId }) => window.chat!.forwardMessageToConversation!(window.chat!.chatState.messages.find((m) => m.id === id)!, { kind: 'dm', peerId: annId }, { kind: 'dm', peerId: annId }),
      { id: sent.id, annId: ann.user_id },
    );
    expect(forwarded).toBe(true);
    await wait_shown(annTab, (rows) => rows.filter((r) => r.text === 'исправлено').length === 2, 'the forwarded copy reaches Ann');

    // Ann deletes her message: gone on both sides and on the service.
    await annTab.evaluate((id) => window.chat!.deleteMessage!(window.chat!.chatState.messages.find((m) => m.id === id)!), sent.id);
    await wait_shown(benTab, (rows) => rows.some((r) => r.id === sent.id && r.deleted), 'the deletion reaches Ben');
    expect((await server_history(ben, ann)).find((m) => m.id === sent.id)).toMatchObject({ deleted: true, body: '' });
    await Promise.all([annTab.context().close(), benTab.context().close()]);
  });

  it('a message written while the socket is down is queued and delivered once after it returns; a reload while sending loses nothing', async () => {
    const [ann, ben] = await seed_pair();
    const [annTab, benTab] = await Promise.all([open_as(ann), open_as(ben)]);
    await Promise.all([open_chat(annTab, ben), open_chat(benTab, ann)]);

    // Every socket drops and upgrades are refused for a while: the send has nothing to take it.
    await service().control('/__test/ws/refuse', { ms: 3_000 });
    await annTab.waitForFunction(() => window.socketState!().conn !== 'open');
    await send_text(annTab, 'пока нет связи');
    const [queued] = await wait_shown(annTab, (rows) => rows.length === 1 && rows[0].queued && rows[0].pending, 'queued while offline');
    expect(await annTab.evaluate(() => window.chat!.chatState.lastError)).toBe('Реле недоступно — сообщение сохранено локально и отправится после переподключения');
    await wait_shown(benTab, (rows) => by_text(rows, 'пока нет связи') !== undefined, 'delivered after the socket returns');
    await wait_shown(annTab, (rows) => !rows[0].pending, 'acknowledged');
    expect((await server_history(ann, ben)).filter((m) => m.id === queued.id)).toHaveLength(1);

    // A reload right after the send: the outbox entry written before the frame carries it.
    await send_text(annTab, 'перед перезагрузкой');
    await annTab.reload();
    await socket_ready(annTab);
    await open_chat(annTab, ben);
    await wait_shown(benTab, (rows) => by_text(rows, 'перед перезагрузкой') !== undefined, 'the message survives the reload');
    await wait_shown(annTab, (rows) => rows.length === 2 && rows.every((r) => !r.pending), 'nothing left pending after the reload');
    expect((await server_history(ann, ben)).filter((m) => m.body.includes('перед перезагрузкой'))).toHaveLength(1);
    await expect.poll(() => outbox_size(annTab, ann), { timeout: 20_000 }).toBe(0);
    await Promise.all([annTab.context().close(), benTab.context().close()]);
  });

  it('a new device pages back through the history to the first message, and a live frame after a gap brings in what it missed', async () => {
    const [ann, ben] = await seed_pair();
    const benTab = await open_as(ben);
    await open_chat(benTab, ann);
    const texts = Array.from({ length: 75 }, (_, i) => `сообщение ${i}`);
    for (const text of texts) await send_text(benTab, text);
    await wait_shown(benTab, (rows) => rows.length >= 50 && rows.every((r) => !r.pending), 'all acknowledged');

    const annTab = await open_as(ann);
    await open_chat(annTab, ben);
    await wait_shown(annTab, (rows) => rows.length === 50 && rows[49].text === 'сообщение 74', 'the newest page');
    while (await annTab.evaluate(() => window.chat!.chatState.chatHasMoreOlder)) {
      await annTab.evaluate(() => window.chat!.loadOlderChatMessages!());
    }
    const all = await shown(annTab);
    expect(all.map((r) => r.text)).toEqual(texts);

    // Ann writes from a second device: this tab hears nothing of it, so its cursor falls behind.
    const annPhone = await open_as(ann);
    await open_chat(annPhone, ben);
    await send_text(annPhone, 'с телефона');
    await wait_shown(annPhone, (rows) => rows.some((r) => r.text === 'с телефона' && !r.pending), 'sent from the second device');
    // Ben's next message arrives with a seq past the gap: the tab replays the feed and shows both.
    await send_text(benTab, 'после пропуска');
    await expect
      .poll(async () => (await stored_texts(annTab, ann, ben)).slice(-2), { timeout: 30_000, message: 'the gap repaired in the store' })
      .toEqual(['с телефона', 'после пропуска']);
    // The tab shows more than one page: the repaired rows still join the list on screen.
    await wait_shown(annTab, (rows) => rows.length === 77 && rows[75].text === 'с телефона' && rows[76].text === 'после пропуска', 'the gap repaired on screen');
    await Promise.all([annTab.context().close(), benTab.context().close(), annPhone.context().close()]);
  }, 120_000);
});
