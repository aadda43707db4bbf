// Pinning a message from its menu. The service's list replaces the local one after every change;
// when a call fails the local list still takes the change, so the user sees what they asked for,
// and the error line says that the service did not.
import { envelope_list_preview, list_pinned_messages, pin_message, unpin_message, type LocalMessageRow, type PinContext, type PinnedMessage } from '../core';

export const PINNED_TOAST = 'Сообщение закреплено';
export const UNPINNED_TOAST = 'Сообщение откреплено';

export type MessagePinCalls = { pin: typeof pin_message; unpin: typeof unpin_message; list: typeof list_pinned_messages };
export const SERVICE_PIN_CALLS: MessagePinCalls = { pin: pin_message, unpin: unpin_message, list: list_pinned_messages };

export type PinToggle = {
  row: LocalMessageRow;
  isPinned: boolean;
  context: PinContext;
  ownUserId: string;
  authorName: string | null;
};

export type PinToggleEffects = {
  calls: MessagePinCalls;
  now: () => number;
  /** False once the conversation was left: late answers then change nothing. */
  isCurrent: () => boolean;
  setPins: (pins: PinnedMessage[]) => void;
  addPin: (pin: PinnedMessage) => void;
  removePin: (messageId: string) => void;
  showToast: (text: string) => void;
  showError: (text: string) => void;
};

/** The record a failed pin leaves in the local list. */
export function local_pin(toggle: PinToggle, now: number): PinnedMessage {
  const { row } = toggle;
  const pin: PinnedMessage = {
    message_id: row.id,
    pinned_by: toggle.ownUserId,
    pinned_at: now,
    body_preview: envelope_list_preview(row.plaintext),
    from_id: row.from_id,
  };
  if (Number.isFinite(row.created_at)) pin.created_at = row.created_at;
  if (toggle.authorName) pin.author_username = toggle.authorName;
  return pin;
}

export async function toggle_message_pin(toggle: PinToggle, effects: PinToggleEffects): Promise<void> {
  const { calls } = effects;
  const { context } = toggle;
  try {
    if (toggle.isPinned) await calls.unpin(context, toggle.row.id);
    else await calls.pin(context, toggle.row.id);
    const pins = await calls.list(context);
    if (!effects.isCurrent()) return;
    effects.setPins(pins);
    effects.showToast(toggle.isPinned ? UNPINNED_TOAST : PINNED_TOAST);
  } catch (error) {
    if (!effects.isCurrent()) return;
    if (toggle.isPinned) effects.removePin(toggle.row.id);
    else effects.addPin(local_pin(toggle, effects.now()));
    effects.showError(error instanceof Error && error.message ? error.message : String(error));
  }
}
