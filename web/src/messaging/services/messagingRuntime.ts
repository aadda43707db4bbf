// Everything the sending, history and sync code keeps between calls, for one signed-in page:
// the flusher's schedule, the single-flight replays and migrations, and the per-selection sets
// of ids already tried. The React hook around it only feeds it the socket's state and events.
import { conversation_key_of, is_direct_key, same_conversation, type ConversationRef } from '../conversation';
import { is_no_active_user_error } from '../db';
import type { MessagingEnv } from '../messagingEnv';
import { load_conversation } from '../history/conversationLoader';
import { merge_server_history } from '../history/directHistory';
import { DmMigration, type DmMigrationStatus } from '../history/dmMigration';
import { load_peer_messages_into_state } from '../history/localPage';
import { fill_missing_messages } from '../history/missingMessages';
import { load_older_chat_messages } from '../history/olderMessages';
import { mark_chat_seen } from '../history/seenMarking';
import { SyncReplay } from '../history/syncReplay';
import { TopicSync, type CursorStorage } from '../history/topicSync';
import { fail_outgoing_message } from '../sending/directSend';
import { flush_outbox } from '../sending/flushOutbox';
import { OutboxFlusher, type FlusherTimers } from '../sending/outboxFlusher';
import type { ConversationKey } from '../types';

export const SYNC_RETRY_MS = 2_000;

export type RuntimeOptions = {
  timers: FlusherTimers & { setTimeout(fn: () => void, ms: number): unknown; clearTimeout(handle: unknown): void };
  cursorStorage(): CursorStorage | null;
  onMigrationStatus(status: DmMigrationStatus): void;
  onLoadingOlder(loading: boolean): void;
};

type Selection = { ref: ConversationRef | null; triedNotes: Set<string>; lookedUp: Set<string> };

export class MessagingRuntime {
  readonly flusher: OutboxFlusher;
  readonly syncReplay: SyncReplay;
  readonly migration: DmMigration;
  readonly topicSync: TopicSync;
  private selection: Selection = { ref: null, triedNotes: new Set(), lookedUp: new Set() };
  private olderRunning: Promise<void> | null = null;
  private retryTimer: unknown = null;
  private missingQueued = false;
  private reloadQueued = new Set<ConversationKey>();

  constructor(
    readonly env: MessagingEnv,
    private readonly options: RuntimeOptions,
  ) {
    this.flusher = new OutboxFlusher({
      isReady: () => env.canUseSocket(),
      runPass: () => flush_outbox(env),
      timers: options.timers,
      onError: (error) => {
        if (!is_no_active_user_error(error)) console.warn('outbox pass failed', error);
      },
    });
    this.syncReplay = new SyncReplay(env);
    this.migration = new DmMigration(env, options.onMigrationStatus);
    this.topicSync = new TopicSync(env, options.cursorStorage);
  }

  start(): void {
    this.flusher.start();
    void this.migration.load().catch(() => undefined);
  }

  stop(): void {
    this.flusher.stop();
    if (this.retryTimer !== null) this.options.timers.clearTimeout(this.retryTimer);
    this.retryTimer = null;
  }

  repairSync = (): Promise<void> => this.syncReplay.repair();

  mergeServerHistory = (peerId: string): Promise<void> => merge_server_history(this.env, peerId);

  /** The catch-up after a (re)connection: replay, topics, and the migration where asked. */
  catchUp(withMigration: boolean): void {
    if (!this.env.canUseSocket()) return;
    if (this.retryTimer !== null) {
      this.options.timers.clearTimeout(this.retryTimer);
      this.retryTimer = null;
    }
    const work = [this.repairSync(), this.topicSync.repair()];
    if (withMigration && this.env.keys()) work.push(this.migration.run());
    Promise.all(work).catch((error) => {
      if (is_no_active_user_error(error)) return;
      this.retryTimer = this.options.timers.setTimeout(() => {
        this.retryTimer = null;
        this.catchUp(withMigration);
      }, SYNC_RETRY_MS);
    });
  }

  /** A new selection: loads it, with fresh sets of tried ids. */
  async select(ref: ConversationRef | null): Promise<void> {
    if (same_conversation(this.selection.ref, ref) && this.selection.ref !== null) return;
    this.selection = { ref, triedNotes: new Set(), lookedUp: new Set() };
    if (ref?.kind === 'dm' && this.env.canUseSocket()) void this.repairSync().catch(() => undefined);
    await load_conversation(this.env, ref, { repairSync: this.repairSync, mergeServerHistory: this.mergeServerHistory }, this.selection.triedNotes);
  }

  loadOlder(): Promise<void> {
    if (!this.olderRunning) {
      this.options.onLoadingOlder(true);
      this.olderRunning = load_older_chat_messages(this.env, this.selection.triedNotes).finally(() => {
        this.olderRunning = null;
        this.options.onLoadingOlder(false);
      });
    }
    return this.olderRunning;
  }

  /** The shown list changed: looks up what it refers to, once per task. */
  scheduleMissingLookup(): void {
    if (this.missingQueued) return;
    this.missingQueued = true;
    void this.env.sleep(0).then(async () => {
      this.missingQueued = false;
      await fill_missing_messages(this.env, this.selection.lookedUp, this.selection.triedNotes);
    }).catch(() => undefined);
  }

  /**
   * A conversation changed here or in another tab: the flusher wakes; the one on screen is read
   * again (coalesced per task), the others only move the unread counts.
   */
  onMessagesChanged(key: ConversationKey): void {
    this.flusher.nudge();
    if (conversation_key_of(this.env.selected()) !== key) {
      this.env.hooks.refreshUnreadCounts();
      return;
    }
    if (this.reloadQueued.has(key)) return;
    this.reloadQueued.add(key);
    void this.env.sleep(0).then(async () => {
      this.reloadQueued.delete(key);
      await load_peer_messages_into_state(this.env, key, { keepWindow: true, markSeen: is_direct_key(key) });
    }).catch(() => undefined);
  }

  /** The window came back into view with a direct chat selected: the seen marking runs. */
  onViewingAgain(): void {
    const key = conversation_key_of(this.env.selected());
    if (key && is_direct_key(key)) void mark_chat_seen(this.env, key).catch(() => undefined);
  }

  failOutgoingMessage = (messageId: string): Promise<void> => fail_outgoing_message(this.env, messageId);
}
