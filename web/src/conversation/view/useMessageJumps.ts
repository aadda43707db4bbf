// Jumps to a message of the open conversation (from the pinned list, a search hit, the pinned
// bar) and the one a conversation may be opened with. Each jump carries a new number, so asking
// for the same message twice still moves the list.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { PinnedJump } from '../scroll/scrollModel';

export function useMessageJumps(initialJumpId: string | null) {
  const [pinnedJump, setPinnedJump] = useState<PinnedJump | null>(() => (initialJumpId ? { id: initialJumpId, keepAfterScroll: false, nonce: 1 } : null));
  const jumpTo = useCallback((messageId: string) => setPinnedJump((last) => ({ id: messageId, keepAfterScroll: false, nonce: (last?.nonce ?? 0) + 1 })), []);
  /** The pinned bar's jump, which the list keeps after scrolling to it instead of clearing it. */
  const jumpKeepingMark = useCallback(
    (messageId: string) => setPinnedJump((last) => ({ id: messageId, keepAfterScroll: true, nonce: (last?.nonce ?? 0) + 1 })),
    [],
  );
  return { pinnedJump, setPinnedJump, jumpTo, jumpKeepingMark };
}

/** Takes a jump the conversation was opened with, or a later one into the same conversation. */
export function useInitialJump(initialJumpId: string | null, onInitialJumpTaken: () => void, jumpTo: (messageId: string) => void): void {
  const mountJumpRef = useRef(initialJumpId);
  useEffect(() => {
    if (!initialJumpId) return;
    // The first request is taken by the jump state itself; a later one is a hit in this same topic.
    if (mountJumpRef.current !== initialJumpId) jumpTo(initialJumpId);
    mountJumpRef.current = null;
    onInitialJumpTaken();
  }, [initialJumpId, onInitialJumpTaken, jumpTo]);
}
