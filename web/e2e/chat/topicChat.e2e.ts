// Workspace topics and vault notes in Debian's Chromium, against the local service, through the
// app's own provider tree: two members exchange, edit and delete messages in a topic live and
// find them again after a reload; someone outside the workspace is refused; a vault note
// survives a reload.
import { generateKeyPairSync } from 'node:crypto';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { by_text, open_as, seed_pair, send_text, socket_ready, useChatService, wait_shown, type Person } from './chatSession';

const service = useChatService();

async function call_as<T>(person: Person, method: string, path: string, body?: unknown): Promise<{ status: number; json: T }> {
  const { token } = await service().control<{ token: string }>('/__test/token', { username: person.username });
  const res = await fetch(`${service().origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: res.status, json: (await res.json().catch(() => null)) as T };
}

async function open_conversation(tab: Page, conversation: Record<string, string>): Promise<void> {
  await tab.evaluate((ref) => window.chatDispatch!({ type: 'set-selected-conversation', conversation: ref as never }), conversation);
  await tab.waitForFunction(() => !window.chat!.conversationLoading, undefined, { timeout: 20_000 });
}

async function reload(tab: Page): Promise<void> {
  await tab.reload();
  await tab.waitForFunction(() => window.auth?.identityRow != null, undefined, { timeout: 20_000 });
  await socket_ready(tab);
}

/** An Ed25519 pair as the identity record keeps it: the public key, and the seed followed by it. */
function key_pair(): { publicKey: string; secretKey: string } {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const pub = Buffer.from(publicKey.export({ format: 'jwk' }).x!, 'base64url');
  const seed = Buffer.from(privateKey.export({ format: 'jwk' }).d!, 'base64url');
  return { publicKey: pub.toString('base64'), secretKey: Buffer.concat([seed, pub]).toString('base64') };
}

const row_id = (tab: Page, text: string) =>
  tab.evaluate((wanted) => window.chat!.chatState.messages.find((m) => m.plaintext.includes(wanted))!.id, text);

describe('topics and vaults', () => {
  it('two members send, edit and delete in a topic live, a reload keeps it all, and an outsider is refused', { timeout: 150_000 }, async () => {
    const [ann, ben] = await seed_pair();
    const [outsider] = await seed_pair();
    const workspace = (await call_as<{ workspace: { id: string } }>(ann, 'POST', '/api/workspaces', { name: 'Команда' })).json.workspace.id;
    expect((await call_as(ann, 'POST', `/api/workspaces/${workspace}/members`, { username: ben.username })).status).toBe(200);
    const topics = await call_as<{ topics: Array<{ id: string }> }>(ann, 'GET', `/api/workspaces/${workspace}/topics`);
    const topic = { kind: 'workspace-topic', workspaceId: workspace, topicId: topics.json.topics[0].id };

    const [annTab, benTab] = await Promise.all([open_as(ann), open_as(ben)]);
    await Promise.all([open_conversation(annTab, topic), open_conversation(benTab, topic)]);

    await send_text(annTab, 'Привет, <img src=x onerror=alert(1)> @' + ben.username);
    await wait_shown(annTab, (rows) => rows.length === 1 && !rows[0].pending, 'the ack replaces Ann’s pending row');
    await wait_shown(benTab, (rows) => rows.some((r) => r.text.startsWith('Привет, <img') && r.from_id === ann.user_id), 'the message reaches Ben');
    await send_text(benTab, 'ответ Бена');
    await wait_shown(annTab, (rows) => by_text(rows, 'ответ Бена') !== undefined, 'Ben’s answer reaches Ann');

    // Ann edits hers; Ben deletes his: both sides follow the service's relays.
    const annId = await row_id(annTab, 'Привет');
    expect(await annTab.evaluate((id) => window.chat!.editMessage!(window.chat!.chatState.messages.find((m) => m.id === id)!, 'исправлено'), annId)).toBe(true);
    await wait_shown(benTab, (rows) => by_text(rows, 'исправлено') !== undefined, 'the edit reaches Ben');
    const benId = await row_id(benTab, 'ответ Бена');
    await benTab.evaluate((id) => window.chat!.deleteMessage!(window.chat!.chatState.messages.find((m) => m.id === id)!), benId);
    await wait_shown(annTab, (rows) => !rows.some((r) => r.text === 'ответ Бена'), 'the deletion reaches Ann');

    // After a reload Ben loads the topic from the service: the edit stays, the deletion too.
    await reload(benTab);
    await open_conversation(benTab, topic);
    const after = await wait_shown(benTab, (rows) => by_text(rows, 'исправлено') !== undefined, 'the edited message after a reload');
    expect(after.some((r) => r.text === 'ответ Бена')).toBe(false);
    expect(after.filter((r) => !r.deleted && r.type !== 'deleted')).toHaveLength(1);

    // Someone outside the workspace reads nothing and cannot write.
    expect((await call_as(outsider, 'GET', `/api/workspaces/${workspace}/topics/${topic.topicId}/messages`)).status).toBe(403);
    const outsiderTab = await open_as(outsider);
    await open_conversation(outsiderTab, topic);
    await send_text(outsiderTab, 'чужой');
    await expect.poll(() => outsiderTab.evaluate(() => window.chat!.chatState.lastError ?? ''), { timeout: 20_000 }).toContain('NOT_MEMBER');
    const history = await call_as<{ messages: Array<{ body: string }> }>(ann, 'GET', `/api/workspaces/${workspace}/topics/${topic.topicId}/messages`);
    expect(history.json.messages.map((m) => m.body).some((body) => body.includes('чужой'))).toBe(false);
    await Promise.all([annTab.context().close(), benTab.context().close(), outsiderTab.context().close()]);
  });

  it('a vault note survives a reload', { timeout: 90_000 }, async () => {
    const [ann] = await seed_pair();
    const vault = (await call_as<{ id: string }>(ann, 'POST', '/api/vaults', { name: 'Заметки' })).json.id;
    // Vault notes are written only on a device that holds the user's key pair.
    const tab = await open_as(ann);
    const keys = key_pair();
    await tab.evaluate(({ publicKey, secretKey }) => window.storeIdentityKeys!(publicKey, secretKey), keys);
    await reload(tab);
    await open_conversation(tab, { kind: 'vault', vaultId: vault });
    await send_text(tab, 'заметка <script>alert(1)</script>');
    await wait_shown(tab, (rows) => rows.length === 1 && !rows[0].pending, 'the note is stored');
    await reload(tab);
    await open_conversation(tab, { kind: 'vault', vaultId: vault });
    await wait_shown(tab, (rows) => by_text(rows, 'заметка <script>alert(1)</script>') !== undefined && !rows[0].pending, 'the note after a reload');
    await tab.context().close();
  });
});
