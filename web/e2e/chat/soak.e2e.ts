// A soak that counts: direct messages sent one after another while the test drops the sockets at
// random moments and restarts the local service once. Every message must arrive exactly once,
// in the order it was sent, and none may be left pending or in the outbox. The suite runs a
// size that takes about a minute; bench/messaging/soak.sh runs the full size.
import { describe, expect, it } from 'vitest';
import { open_as, open_chat, outbox_size, seed_pair, send_text, server_history, stored_texts, useChatService, wait_shown } from './chatSession';

const service = useChatService();
const MESSAGES = Number(process.env.ZEV_SOAK_MESSAGES ?? 60);

/** A small seeded generator, so a failing run can be repeated. */
function random_from(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1_664_525 + 1_013_904_223) >>> 0;
    return state / 2 ** 32;
  };
}

describe('sending through dropped sockets and a restart', () => {
  it(`delivers ${MESSAGES} direct messages exactly once and in order`, async () => {
    const [ann, ben] = await seed_pair();
    const [annTab, benTab] = await Promise.all([open_as(ann), open_as(ben)]);
    await Promise.all([open_chat(annTab, ben), open_chat(benTab, ann)]);
    const random = random_from(Number(process.env.ZEV_SOAK_SEED ?? 14));
    const texts = Array.from({ length: MESSAGES }, (_, i) => `soak ${i}`);
    const restartAt = Math.floor(MESSAGES / 2);

    for (const [i, text] of texts.entries()) {
      await send_text(annTab, text);
      if (i === restartAt) await service().restart();
      else if (random() < 0.08) {
        // A dropped connection (not a refusal): the client reconnects after its short back-off.
        const who = random() < 0.5 ? ann : ben;
        await service().control('/__test/ws/close', { user_id: who.user_id, code: 1011, reason: 'soak' });
      }
    }

    const expected = texts.join('\n');
    await expect.poll(async () => (await stored_texts(benTab, ben, ann)).join('\n'), { timeout: 30_000, message: 'every message once, in order, in the other side\'s store' }).toBe(expected);
    await wait_shown(annTab, (rows) => rows.length === MESSAGES && rows.every((r) => !r.pending && !r.queued), 'nothing left pending');
    await expect.poll(() => outbox_size(annTab, ann), { timeout: 30_000 }).toBe(0);
    const stored = (await server_history(ben, ann)).map((m) => (JSON.parse(m.body) as { body: string }).body).reverse();
    expect(stored).toEqual(texts);
    await Promise.all([annTab.context().close(), benTab.context().close()]);
  }, Math.max(240_000, MESSAGES * 1_500));
});
