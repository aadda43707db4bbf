// Cache keys of attachments: one per card kind and storage, so the same blob shown as a file and
// as a picture never collide, and legacy references keep the keys older clients wrote.
import type { CardRef, AttachmentScope } from './attachmentTransfer';

export type CardKind = 'file' | 'image' | 'voice';

const PREFIX: Record<CardKind, { server: string; dm: string; vault: string; legacyVault: string; legacy: string; service: string | null }> = {
  file: { server: 'wsf:', dm: 'dmfile:', vault: 'vaultfile:', legacyVault: 'vaultfile:', legacy: 'file:', service: 'svcfile:' },
  image: { server: 'ws:', dm: 'dmimg:', vault: 'vaultimg:', legacyVault: 'vaultimg:', legacy: '', service: null },
  voice: { server: 'wsv:', dm: 'dmvoice:', vault: 'vaultvoice:', legacyVault: 'vaultvoice:', legacy: 'voice:', service: null },
};

/** The cache key of a reference shown as `kind`, or null where that pair is never cached. */
export function attachment_cache_key(kind: CardKind, ref: CardRef, scope: AttachmentScope): string | null {
  const prefixes = PREFIX[kind];
  const record = ref as unknown as Record<string, unknown>;
  switch (record.storage) {
    case 'server':
      return `${prefixes.server}${String(record.workspace_id)}:${ref.blob_id}`;
    case 'dm':
      return `${prefixes.dm}${String(record.peer_id)}:${ref.blob_id}`;
    case 'vault':
      return `${prefixes.vault}${String(record.vault_id)}:${ref.blob_id}`;
    case 'service':
      return prefixes.service === null ? null : `${prefixes.service}${ref.blob_id}`;
    default:
      return scope.vaultId !== null ? `${prefixes.legacyVault}${ref.blob_id}` : `${prefixes.legacy}${ref.blob_id}`;
  }
}

export function thumbnail_cache_key(fileKey: string): string {
  return `thumb:${fileKey}`;
}
