// The forward draft: the message, where it came from and its preview, while the dialog is open.
import { useSyncExternalStore } from 'react';
import type { ConversationRef, LocalMessageRow } from '../core';
import { message_preview_text } from './forwardPreview';

export type ForwardDraft = { row: LocalMessageRow; source: ConversationRef; previewText: string };

let draft: ForwardDraft | null = null;
const listeners = new Set<() => void>();

function set_draft(next: ForwardDraft | null): void {
  draft = next;
  for (const listener of [...listeners]) listener();
}

export function open_forward_dialog(row: LocalMessageRow, source: ConversationRef): void {
  set_draft({ row, source, previewText: message_preview_text(row.plaintext) });
}

export function close_forward_dialog(): void {
  set_draft(null);
}

export function useForwardDraft(): ForwardDraft | null {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => draft,
  );
}
