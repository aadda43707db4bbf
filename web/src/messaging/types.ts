/**
 * Conversation key: the peer's user id for a direct chat, "wt:<workspace>:<topic>" for a topic,
 * "vault:<vault>" for a vault.
 */
export type ConversationKey = string;

export interface LocalMessageRow {
  id: string;
  peerId: ConversationKey;
  from_id: string;
  to_id: string;
  created_at: number;
  plaintext: string;
  pending?: boolean;
  queued?: boolean;
  failed?: boolean;
  delivered?: boolean;
  read?: boolean;
  edited?: boolean;
  deleted?: boolean;
  seenLocal?: boolean;
  dmTransport?: 'plain' | 'e2e';
  clientId?: string;
}

export type OutboxKind = 'dm' | 'workspace-topic' | 'vault';

export interface OutboxEntry {
  id: string;
  kind: OutboxKind;
  peerId: ConversationKey;
  created_at: number;
  attempts: number;
  nextAttemptAt?: number;
  sentAtLeastOnce?: boolean;
  /** Topic entries whose row the user deleted after the socket took the frame: delete on acknowledgement. */
  deleteOnAck?: boolean;
  dmPlaintext?: { to: string; body: string; reply_to?: string | null };
  dmPayload?: {
    to: string;
    nonce: string;
    ciphertext: string;
    sender_nonce: string;
    sender_ciphertext: string;
    attachment_blob_ids?: string[];
  };
  wsPayload?: { workspace_id: string; topic_id: string; body: string; reply_to?: string | null };
  vaultPayload?: { vault_id: string; body: string };
}

/** A contact record as the contacts store keeps it; its other fields belong to the contacts module. */
export interface StoredContact {
  user_id: string;
  username: string;
  [field: string]: unknown;
}

export type { IdentityRow } from '../session';
