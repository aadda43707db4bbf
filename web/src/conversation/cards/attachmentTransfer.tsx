// What the cards need from the messaging core's attachment transfer. The conversation view hands
// in the real one; until it does, cards report that nothing can be loaded.
import { createContext, useContext, type ReactNode } from 'react';
import type { AttachmentRef, InlineKeyRef } from '../core';

export type CardRef = AttachmentRef | InlineKeyRef;

/** Where a card sits: legacy references in a vault come through that vault. */
export type AttachmentScope = { vaultId: string | null };

export type DownloadProgress = { phase: 'downloading' | 'processing'; loaded: number; total: number };

export type AttachmentTransfer = {
  /** The plain bytes of an attachment; legacy references come back decrypted. */
  download(ref: CardRef, scope: AttachmentScope, onProgress: (progress: DownloadProgress) => void, signal: AbortSignal): Promise<Uint8Array>;
  /** A signed viewing URL of a workspace, direct-chat ("full") or vault attachment; null for others. */
  signed_url(ref: CardRef, signal: AbortSignal): Promise<string | null>;
  /** The "chat" preview and "full" URLs of a direct-chat image. */
  dm_image_urls(ref: CardRef, signal: AbortSignal): Promise<{ preview: string; full: string } | null>;
};

const unavailable = () => Promise.reject(new Error('attachment transfer unavailable'));

const NO_TRANSFER: AttachmentTransfer = {
  download: unavailable,
  signed_url: unavailable,
  dm_image_urls: unavailable,
};

const TransferContext = createContext<AttachmentTransfer>(NO_TRANSFER);

export function AttachmentTransferProvider({ transfer, children }: { transfer: AttachmentTransfer; children: ReactNode }) {
  return <TransferContext.Provider value={transfer}>{children}</TransferContext.Provider>;
}

export function useAttachmentTransfer(): AttachmentTransfer {
  return useContext(TransferContext);
}
