// Pages of topic and vault history from the service, with the answer to "are there older ones":
// a full page is followed by a one-message probe before its oldest message.
import type { MessagingEnv } from '../messagingEnv';
import type { TopicServerMessage, VaultServerMessage } from '../rest/serverRecords';

export const SERVER_PAGE = 50;
export const TOPIC_SYNC_PAGE = 100;

type Cursor = { time: number; id: string };

async function has_older<T extends { created_at: number; id: string }>(page: readonly T[], probe: (before: Cursor) => Promise<T[]>): Promise<boolean> {
  if (page.length < SERVER_PAGE || page.length === 0) return false;
  try {
    return (await probe({ time: page[0].created_at, id: page[0].id })).length > 0;
  } catch {
    // A failing probe counts as "there may be more": the user can still page back.
    return true;
  }
}

export async function topic_page(env: MessagingEnv, workspaceId: string, topicId: string, before?: Cursor): Promise<{ page: TopicServerMessage[]; hasOlder: boolean }> {
  const page = await env.calls.topic_messages(workspaceId, topicId, { limit: SERVER_PAGE, ...(before ? { before } : {}) });
  const hasOlder = await has_older(page, (cursor) => env.calls.topic_messages(workspaceId, topicId, { limit: 1, before: cursor }));
  return { page, hasOlder };
}

export async function vault_page(env: MessagingEnv, vaultId: string, before?: Cursor): Promise<{ page: VaultServerMessage[]; hasOlder: boolean }> {
  const page = await env.calls.vault_notes(vaultId, { limit: SERVER_PAGE, ...(before ? { before } : {}) });
  const hasOlder = await has_older(page, (cursor) => env.calls.vault_notes(vaultId, { limit: 1, before: cursor }));
  return { page, hasOlder };
}
