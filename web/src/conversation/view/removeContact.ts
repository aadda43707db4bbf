// Removing the open chat's contact. The contacts feature drops the relation on the service and the
// stored row; what this chat still had queued can never go out then, so it is taken out of the
// queue and shown as failed rather than left waiting for ever.
import type { ConversationKey, LocalMessageRow, OutboxEntry } from '../core';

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
