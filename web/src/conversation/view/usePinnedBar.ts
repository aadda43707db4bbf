// The pinned bar of a topic: the message a tap jumps to, and the cursor that moves with each tap.
import { useEffect, useMemo, useState } from 'react';
import type { LocalMessageRow, PinnedMessage } from '../core';
import { pinned_preview } from '../search/pinnedPreview';
import { ordered_pinned_ids, pinned_bar_target } from './pinnedBar';

type Inputs = {
  pins: readonly PinnedMessage[];
  /** Loaded rows, oldest first. */
  messages: readonly LocalMessageRow[];
  rowsById: ReadonlyMap<string, LocalMessageRow>;
  isShown: boolean;
  onJump: (messageId: string) => void;
};

export type PinnedBarView = { preview: string; tap: () => void };

export function usePinnedBar({ pins, messages, rowsById, isShown, onJump }: Inputs): PinnedBarView | null {
  const positions = useMemo(() => new Map(messages.map((row, index) => [row.id, index])), [messages]);
  const ordered = useMemo(() => ordered_pinned_ids(pins.map((pin) => pin.message_id), (id) => positions.get(id)), [pins, positions]);
  const [cursor, setCursor] = useState<string | null>(null);
  // An unpinned message no longer steers the bar.
  useEffect(() => {
    if (cursor !== null && !pins.some((pin) => pin.message_id === cursor)) setCursor(null);
  }, [cursor, pins]);

  const target = isShown ? pinned_bar_target(ordered, (id) => positions.has(id), cursor) : null;
  const pin = target === null ? undefined : pins.find((item) => item.message_id === target);
  if (!target || !pin) return null;
  return {
    preview: pinned_preview(pin, rowsById).trim() || 'Сообщение',
    tap: () => {
      onJump(target);
      setCursor(target);
    },
  };
}
