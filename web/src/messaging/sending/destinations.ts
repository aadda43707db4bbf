// Where a message goes, and where its attachments live there: topics keep blobs per workspace,
// vaults per vault, direct chats per pair of users. Each kind builds its own references.
import { download_attachment, upload_dm_blob, upload_vault_blob, upload_workspace_blob, type TransferRef } from '../attachments';
import type { ProgressReporter } from '../attachments';
import { is_message_topic, topic_conversation_key, vault_conversation_key, type ConversationRef } from '../conversation';
import type { FileRef, ImageRef, VoiceRef } from '../envelope';
import type { ConversationKey } from '../types';

export type Destination =
  | { kind: 'topic'; workspaceId: string; topicId: string }
  | { kind: 'vault'; vaultId: string }
  | { kind: 'dm'; peerId: string };

/** The destination of a selected conversation; boards and documents take no messages. */
export function destination_of(ref: ConversationRef | null): Destination | null {
  switch (ref?.kind) {
    case 'workspace-topic':
      return is_message_topic(ref) ? { kind: 'topic', workspaceId: ref.workspaceId, topicId: ref.topicId } : null;
    case 'vault':
      return { kind: 'vault', vaultId: ref.vaultId };
    case 'dm':
      return { kind: 'dm', peerId: ref.peerId };
    default:
      return null;
  }
}

export function destination_key(dest: Destination): ConversationKey {
  switch (dest.kind) {
    case 'topic':
      return topic_conversation_key(dest.workspaceId, dest.topicId);
    case 'vault':
      return vault_conversation_key(dest.vaultId);
    case 'dm':
      return dest.peerId;
  }
}

/** Blob storage as the senders use it; the app passes the real transfer functions. */
export type MessagingBlobs = {
  upload(dest: Destination, bytes: Uint8Array, mime: string, report: ProgressReporter): Promise<string>;
  download(ref: TransferRef, scope: { vaultId: string | null }, report?: ProgressReporter): Promise<Uint8Array>;
};

export const default_messaging_blobs: MessagingBlobs = {
  async upload(dest, bytes, mime, report) {
    switch (dest.kind) {
      case 'topic':
        return (await upload_workspace_blob(dest.workspaceId, dest.topicId, bytes, { report })).blob_id;
      case 'vault':
        return (await upload_vault_blob(dest.vaultId, bytes, { report })).blob_id;
      case 'dm':
        return (await upload_dm_blob(dest.peerId, bytes, mime, { report })).blob_id;
    }
  },
  download: (ref, scope, report) => download_attachment(ref, scope, { report }),
};

type Owner = { storage: 'server'; workspace_id: string } | { storage: 'vault'; vault_id: string } | { storage: 'dm'; peer_id: string };

function owner_of(dest: Destination): Owner {
  switch (dest.kind) {
    case 'topic':
      return { storage: 'server', workspace_id: dest.workspaceId };
    case 'vault':
      return { storage: 'vault', vault_id: dest.vaultId };
    case 'dm':
      return { storage: 'dm', peer_id: dest.peerId };
  }
}

export function image_ref(dest: Destination, blobId: string, mime: string, width: number, height: number): ImageRef {
  return { kind: 'image', ...owner_of(dest), blob_id: blobId, mime, width, height } as ImageRef;
}

export function file_ref(dest: Destination, blobId: string, mime: string, filename: string, byteLength: number): FileRef {
  return { kind: 'file', ...owner_of(dest), blob_id: blobId, mime, filename, byte_length: byteLength } as FileRef;
}

export function voice_ref(dest: Destination, blobId: string, mime: string, durationMs: number, waveform: number[]): VoiceRef {
  return { kind: 'voice', ...owner_of(dest), blob_id: blobId, mime, duration_ms: durationMs, waveform } as VoiceRef;
}
