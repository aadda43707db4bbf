// Legacy vault notes (secret boxes under the user's vault key) are rewritten as plain bodies
// while their pages are shown; each note is tried once per load of the vault.
import { parse_envelope } from '../envelope';
import type { MessagingEnv } from '../messagingEnv';
import type { MigrationItem } from '../rest/messageCalls';
import type { VaultServerMessage } from '../rest/serverRecords';
import { base64_to_bytes, secretbox_decrypt_text } from '../sodium';
import { batches, convert_legacy_envelope } from './legacyConversion';
import { MIGRATION_BATCH } from './dmMigration';

function is_legacy_note(note: VaultServerMessage): boolean {
  return !note.deleted && note.body === '' && note.nonce !== undefined && note.ciphertext !== undefined;
}

/** `migrate_vault_rows`; every failure is ignored. `tried` lives as long as the vault's load. */
export async function migrate_vault_rows(
  env: MessagingEnv,
  vaultId: string,
  notes: readonly VaultServerMessage[],
  vaultKey: Uint8Array,
  tried: Set<string>,
): Promise<void> {
  const items: MigrationItem[] = [];
  for (const note of notes) {
    const key = `${vaultId}:${note.id}`;
    if (!is_legacy_note(note) || tried.has(key)) continue;
    tried.add(key);
    try {
      const opened = secretbox_decrypt_text(base64_to_bytes(note.ciphertext!), base64_to_bytes(note.nonce!), vaultKey);
      const reply = parse_envelope(opened)?.reply_to ?? null;
      const converted = await convert_legacy_envelope(env, opened, { kind: 'vault', vaultId }, { vaultId }, [reply]).catch(() => null);
      items.push({ id: note.id, body: converted ?? opened });
    } catch {
      // A note that does not open stays as it is until the vault is loaded again.
    }
  }
  for (const batch of batches(items, MIGRATION_BATCH)) {
    await env.calls.migrate_vault_batch(vaultId, batch).catch(() => undefined);
  }
}
