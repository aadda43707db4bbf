// The one-time move of legacy encrypted direct messages to plain bodies, driven by the sync feed
// from its own progress record. It stores no rows, so it never touches the sync cursor: moving
// that past events it did not apply would hide them from the replay.
import { get_dm_migration_progress, set_dm_migration_progress } from '../messageStore';
import type { MessagingEnv } from '../messagingEnv';
import type { MigrationItem } from '../rest/messageCalls';
import { contacts_by_id, decode_server_message_row, type DecodeContext } from './decodeServer';
import { batches, convert_legacy_envelope } from './legacyConversion';

export const MIGRATION_PAGE = 100;
export const MIGRATION_BATCH = 50;
const DONE_RESULTS = new Set(['migrated', 'already_plain']);

export type DmMigrationStatus = { running: boolean; progressSeq: number; lastRunAt: number | null; lastError: string | null };

export const initial_dm_migration_status: DmMigrationStatus = { running: false, progressSeq: 0, lastRunAt: null, lastError: null };

type Candidate = MigrationItem & { seq: number };

async function candidates_of_page(env: MessagingEnv, page: Awaited<ReturnType<MessagingEnv['calls']['sync']>>, ctx: DecodeContext): Promise<Candidate[]> {
  const seqById = new Map<string, number>();
  for (const event of page.events) seqById.set(event.message_id, Math.max(seqById.get(event.message_id) ?? 0, event.seq));
  const out: Candidate[] = [];
  for (const [id, seq] of seqById) {
    const message = page.messages.get(id);
    if (!message || message.deleted || (message.nonce === undefined && message.ciphertext === undefined)) continue;
    const row = await decode_server_message_row(message, ctx);
    if (!row) continue;
    try {
      const body = await convert_legacy_envelope(env, row.plaintext, { kind: 'dm', peerId: row.peerId }, { vaultId: null }, []);
      if (body !== null) out.push({ id, body, seq });
    } catch {
      // An attachment that cannot be fetched or opened leaves this message as it is.
    }
  }
  return out;
}

export class DmMigration {
  private running: Promise<void> | null = null;
  private status: DmMigrationStatus = initial_dm_migration_status;

  constructor(
    private readonly env: MessagingEnv,
    private readonly onStatus: (status: DmMigrationStatus) => void,
  ) {}

  /** `use_dm_migration`: one run at a time; a call during a run joins it. */
  run(): Promise<void> {
    if (!this.running) {
      this.running = this.migrate().finally(() => {
        this.running = null;
      });
    }
    return this.running;
  }

  /** Shows the stored progress after a sign-in, before any run. */
  async load(): Promise<void> {
    this.set({ progressSeq: await get_dm_migration_progress() });
  }

  private set(change: Partial<DmMigrationStatus>): void {
    this.status = { ...this.status, ...change };
    this.onStatus(this.status);
  }

  private async advance(seq: number): Promise<void> {
    if (seq <= this.status.progressSeq) return;
    await set_dm_migration_progress(seq);
    this.set({ progressSeq: seq });
  }

  private async migrate(): Promise<void> {
    const env = this.env;
    const userId = env.ownUserId();
    const keys = env.keys();
    if (!userId || !keys) return;
    try {
      let progress = await get_dm_migration_progress();
      this.set({ progressSeq: progress, lastError: null });
      const ctx: DecodeContext = { userId, keys, contacts: await contacts_by_id(), isViewing: () => false };
      for (;;) {
        const page = await env.calls.sync(progress, MIGRATION_PAGE);
        if (page.events.length === 0) break;
        const pageHighest = Math.max(...page.events.map((e) => e.seq));
        const items = await candidates_of_page(env, page, ctx);
        if (items.length > 0) this.set({ running: true });
        for (const batch of batches(items, MIGRATION_BATCH)) {
          const results = await env.calls.migrate_dm_batch(batch.map(({ id, body }) => ({ id, body })));
          const done = new Set(results.filter((r) => DONE_RESULTS.has(r.result)).map((r) => r.id));
          const seqs = batch.filter((item) => done.has(item.id)).map((item) => item.seq);
          if (seqs.length > 0) await this.advance(Math.max(...seqs));
        }
        await this.advance(pageHighest);
        if (pageHighest <= progress) break;
        progress = pageHighest;
      }
      this.set({ running: false, lastRunAt: env.now() });
    } catch (error) {
      this.set({ running: false, lastRunAt: env.now(), lastError: error instanceof Error ? error.message : String(error) });
      throw error;
    }
  }
}
