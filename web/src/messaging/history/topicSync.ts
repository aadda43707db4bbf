// Catching up with topics: the service reports each topic's last message time, and a cursor per
// topic in local storage says how far this device has seen. The topic on screen is refreshed
// from the service; the lists of changed workspaces refresh themselves.
import { conversation_key_of, topic_conversation_key } from '../conversation';
import type { MessagingEnv } from '../messagingEnv';
import { put_messages } from '../messageStore';
import { topic_message_to_local } from './decodeServer';
import { TOPIC_SYNC_PAGE } from './serverPages';

export const TOPIC_CURSOR_KEY = 'quen-workspace-sync-cursor-v1';

export type CursorStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** The stored map; anything but positive numbers is dropped on read. */
export function read_topic_cursors(storage: CursorStorage | null): Record<string, number> {
  const out: Record<string, number> = {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(storage?.getItem(TOPIC_CURSOR_KEY) ?? '{}');
  } catch {
    return out;
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return out;
  for (const [key, value] of Object.entries(parsed)) {
    if (typeof value === 'number' && Number.isFinite(value) && value > 0) out[key] = Math.floor(value);
  }
  return out;
}

function write_topic_cursors(storage: CursorStorage | null, cursors: Record<string, number>): void {
  try {
    storage?.setItem(TOPIC_CURSOR_KEY, JSON.stringify(cursors));
  } catch {
    // Storage full or off: the next run compares against the older cursors, which costs a reload.
  }
}

export class TopicSync {
  private chain: Promise<void> = Promise.resolve();

  constructor(
    private readonly env: MessagingEnv,
    private readonly storage: () => CursorStorage | null,
  ) {}

  /** `repairWorkspaceSync`: runs after any run in progress. */
  repair(): Promise<void> {
    const run = this.chain.then(() => this.run());
    this.chain = run.catch(() => undefined);
    return run;
  }

  private async run(): Promise<void> {
    const env = this.env;
    if (!env.hasToken() || !env.canUseSocket()) return;
    const cursors = read_topic_cursors(this.storage());
    const changedWorkspaces = new Set<string>();
    const selectedKey = conversation_key_of(env.selected());
    let selectedChanged: { workspaceId: string; topicId: string } | null = null;
    for (const workspaceId of await env.calls.workspace_ids()) {
      for (const topic of await env.calls.topic_activity(workspaceId)) {
        const key = topic_conversation_key(workspaceId, topic.id);
        const at = Math.floor(topic.last_message_at);
        if (at <= 0 || at <= (cursors[key] ?? 0)) continue;
        cursors[key] = at;
        changedWorkspaces.add(workspaceId);
        if (key === selectedKey) selectedChanged = { workspaceId, topicId: topic.id };
      }
    }
    if (selectedChanged) {
      const { workspaceId, topicId } = selectedChanged;
      const page = await env.calls.topic_messages(workspaceId, topicId, { limit: TOPIC_SYNC_PAGE });
      await put_messages(page.map((m) => topic_message_to_local(m, workspaceId, topicId)));
      env.announce(topic_conversation_key(workspaceId, topicId));
    }
    for (const workspaceId of changedWorkspaces) env.hooks.refreshTopicList(workspaceId);
    write_topic_cursors(this.storage(), cursors);
  }
}
