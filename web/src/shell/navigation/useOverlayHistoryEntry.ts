// A dialog or viewer over a screen of the narrow layout gets an entry of its own, so that Back
// closes it before it leaves the screen. The entry copies the state beneath it (the screen's
// own entry stays readable) and adds a mark unique to this overlay.
import { useEffect, useRef } from 'react';
import { useMobileLayout } from '../useMobileLayout';

export const OVERLAY_STATE_KEY = 'zevOverlay';

let nextMark = 1;

function current_mark(): unknown {
  const state: unknown = window.history.state;
  return typeof state === 'object' && state !== null ? (state as Record<string, unknown>)[OVERLAY_STATE_KEY] : undefined;
}

/** While mounted on the narrow layout: Back calls `onClose`; closing otherwise drops the entry. */
export function useOverlayHistoryEntry(onClose: () => void): void {
  const isNarrow = useMobileLayout();
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const mark = useRef<string | null>(null);
  const pendingDrop = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    if (!isNarrow) return undefined;
    if (pendingDrop.current !== null) {
      // Mounted again at once (a development double mount): the entry is still ours.
      clearTimeout(pendingDrop.current);
      pendingDrop.current = null;
    }
    if (mark.current === null || current_mark() !== mark.current) {
      mark.current = `overlay-${nextMark++}`;
      const beneath: unknown = window.history.state;
      const base = typeof beneath === 'object' && beneath !== null && !Array.isArray(beneath) ? beneath : {};
      window.history.pushState({ ...base, [OVERLAY_STATE_KEY]: mark.current }, '');
    }
    const own = mark.current;
    const handlePop = () => {
      if (current_mark() === own) return;
      mark.current = null;
      closeRef.current();
    };
    window.addEventListener('popstate', handlePop);
    return () => {
      window.removeEventListener('popstate', handlePop);
      // Closed by its own button or key: the entry goes too, unless Back already took it.
      pendingDrop.current = setTimeout(() => {
        pendingDrop.current = null;
        if (mark.current !== null && current_mark() === own) window.history.back();
        mark.current = null;
      }, 0);
    };
  }, [isNarrow]);
}
