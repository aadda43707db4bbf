// Removing the open chat's contact. The contacts feature drops the relation on the service and the
// stored row; what this chat still had queued can never go out then, so it is taken out of the
// queue and shown as failed rather than left waiting for ever.
import { conversation_key_of, outbox_delete, outbox_list_for, patch_message, type ConversationKey, type LocalMessageRow, type OutboxEntry } from '../core';

export type ContactRemovalSteps = {
  /** The service's removal and the stored contact row; throws with the text to show. */
  removeContact(userId: string): Promise<void>;
  outboxFor(key: ConversationKey): Promise<readonly OutboxEntry[]>;
  deleteOutboxEntry(id: string): Promise<void>;
  patchMessage(id: string, patch: Partial<LocalMessageRow>): Promise<unknown>;
  notifyMessagesChanged(key: ConversationKey): void;
};

export async function remove_contact_and_queue(userId: string, key: ConversationKey, steps: ContactRemovalSteps): Promise<void> {
  await steps.removeContact(userId);
  for (const entry of await steps.outboxFor(key)) {
    await steps.deleteOutboxEntry(entry.id);
    await steps.patchMessage(entry.id, { pending: false, queued: false, failed: true });
  }
  steps.notifyMessagesChanged(key);
}

export type ContactRemovalFlow = {
  removeContact: ContactRemovalSteps['removeContact'];
  notifyMessagesChanged: ContactRemovalSteps['notifyMessagesChanged'];
  confirm: (text: string) => boolean;
  /** The chat's error line; null clears it. */
  setError: (error: string | null) => void;
  onRemoved: () => void;
};

/** Asks first; a refusal of the service shows on the error line and changes nothing else. */
export function confirm_remove_contact(userId: string, username: string, flow: ContactRemovalFlow): void {
  if (!flow.confirm(`Удалить @${username} из контактов?`)) return;
  const steps: ContactRemovalSteps = {
    removeContact: flow.removeContact,
    outboxFor: outbox_list_for,
    deleteOutboxEntry: outbox_delete,
    patchMessage: patch_message,
    notifyMessagesChanged: flow.notifyMessagesChanged,
  };
  remove_contact_and_queue(userId, conversation_key_of({ kind: 'dm', peerId: userId })!, steps).then(
    () => {
      flow.setError(null);
      flow.onRemoved();
    },
    (error: unknown) => flow.setError(error instanceof Error ? error.message : String(error)),
  );
}
