// The message list's scrolling in the page: observers and events report to the pure model in
// scrollModel.ts, and this hook carries out its answers on the list element.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type MutableRefObject } from 'react';
import {
  FLASH_MS,
  OLDEST_SENTINEL_ROOT_MARGIN,
  after_jump,
  finish_older,
  initial_scroll_model,
  jump_step,
  jump_target,
  may_request_older,
  menu_closes_on_scroll,
  on_newest_change,
  request_older,
  restore_after_older,
  scroll_wants_older,
  snaps_on_growth,
  type ListMetrics,
  type PinnedJump,
  type ScrollModel,
} from './scrollModel';

export const COMPOSER_INPUT_SELECTOR = '.chat-shell__composer-input';

export type ConversationScrollOptions = {
  /** Resets everything when it changes (peer id, "vault:" + id, workspace id + ":" + topic id). */
  scrollId: string | null;
  /** The rows the list shows, oldest first. */
  visibleIds: readonly string[];
  ownUserId: string | null;
  /** Author of each shown row, to tell the user's own new messages. */
  authorOf: (messageId: string) => string | null;
  hasMoreOlder: boolean;
  isLoadingOlder: boolean;
  loadOlder: () => unknown;
  replyDraftId: string | null;
  isNarrow: boolean;
  requestedJumpId: string | null;
  onRequestedJumpHandled?: () => void;
  pinnedJump: PinnedJump | null;
  setPinnedJump: (jump: PinnedJump | null) => void;
  openMenuId: string | null;
  setOpenMenuId: (id: string | null) => void;
  /** Holds the composer; its input is focused for a reply draft. */
  viewRef: { readonly current: HTMLElement | null };
};

export type ConversationScroll = {
  listRef: MutableRefObject<HTMLDivElement | null>;
  newestSentinelRef: MutableRefObject<HTMLDivElement | null>;
  oldestSentinelRef: MutableRefObject<HTMLDivElement | null>;
  /** Registers a row element for the resize observer and the jumps (null when it unmounts). */
  registerRow: (messageId: string, element: HTMLElement | null) => void;
  flashingId: string | null;
  scrollToMessage: (messageId: string) => void;
  onScroll: () => void;
  onImageLoad: () => void;
};

function metrics_of(list: HTMLElement): ListMetrics {
  return { scrollTop: list.scrollTop, scrollHeight: list.scrollHeight, clientHeight: list.clientHeight };
}

/** Runs `work` once in the next frame however often it is asked for before then. */
function useFrameCoalescer() {
  const pending = useRef<number | null>(null);
  useEffect(
    () => () => {
      if (pending.current !== null) cancelAnimationFrame(pending.current);
    },
    [],
  );
  return useCallback((work: () => void) => {
    if (pending.current !== null) return;
    pending.current = requestAnimationFrame(() => {
      pending.current = null;
      work();
    });
  }, []);
}

export function useConversationScroll(options: ConversationScrollOptions): ConversationScroll {
  const listRef = useRef<HTMLDivElement | null>(null);
  const newestSentinelRef = useRef<HTMLDivElement | null>(null);
  const oldestSentinelRef = useRef<HTMLDivElement | null>(null);
  const model = useRef<ScrollModel>(initial_scroll_model());
  const rows = useRef(new Map<string, HTMLElement>());
  const latest = useRef(options);
  latest.current = options;
  const [flashingId, setFlashingId] = useState<string | null>(null);
  const [olderSettled, setOlderSettled] = useState(0);
  const inNextFrame = useFrameCoalescer();
  const menuOpenedAt = useRef<number | null>(null);
  /** The jump target that had to page older history in, and how many rows were shown when it last asked. */
  const pagedForJump = useRef<{ id: string; rowCount: number } | null>(null);

  const toNewest = useCallback(() => {
    if (listRef.current) listRef.current.scrollTop = 0;
  }, []);

  /** Asks for the next older page; false when none was asked for (no list yet, or one is on its way). */
  const requestOlder = useCallback((): boolean => {
    const list = listRef.current;
    const { hasMoreOlder, isLoadingOlder, loadOlder, scrollId } = latest.current;
    if (!list || !may_request_older(model.current, { hasMoreOlder, isLoadingOlder })) return false;
    model.current = request_older(model.current, metrics_of(list));
    const settle = () =>
      // The page's rows are drawn in the frame after the load settles; the restore runs first.
      requestAnimationFrame(() => {
        if (latest.current.scrollId !== scrollId) return;
        model.current = finish_older(model.current);
        // The model lives in a ref: a jump still waiting for its row must hear that the next
        // page may go now, or it waits for ever when the rows came before this frame.
        setOlderSettled((count) => count + 1);
      });
    Promise.resolve()
      .then(loadOlder)
      .then(settle, settle);
    return true;
  }, []);

  // A new conversation starts at its newest end with nothing remembered.
  useLayoutEffect(() => {
    model.current = initial_scroll_model();
    pagedForJump.current = null;
    setFlashingId(null);
    toNewest();
  }, [options.scrollId, toNewest]);

  // The at-newest flag follows the newest sentinel.
  useEffect(() => {
    const list = listRef.current;
    const sentinel = newestSentinelRef.current;
    if (!list || !sentinel || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (entries) => {
        const entry = entries[entries.length - 1];
        if (entry) model.current = { ...model.current, isAtNewest: entry.isIntersecting };
      },
      { root: list, rootMargin: '0px', threshold: 0 },
    );
    observer.observe(sentinel);
    return () => observer.disconnect();
  }, [options.scrollId]);

  // The oldest sentinel asks for older pages while there are any.
  useEffect(() => {
    const list = listRef.current;
    const sentinel = oldestSentinelRef.current;
    if (!options.hasMoreOlder || !list || !sentinel || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) requestOlder();
      },
      { root: list, rootMargin: OLDEST_SENTINEL_ROOT_MARGIN, threshold: 0 },
    );
    observer.observe(sentinel);
    return () => observer.disconnect();
  }, [options.scrollId, options.hasMoreOlder, requestOlder]);

  // Rows changed: put back an older page's position, then follow a new newest message.
  const newestId = options.visibleIds.length > 0 ? options.visibleIds[options.visibleIds.length - 1] : null;
  const rowsKey = options.visibleIds.join('\u0000');
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const restored = restore_after_older(model.current, model.current.newestId, metrics_of(list));
    if (restored.scrollTop !== null) {
      list.scrollTop = restored.scrollTop;
      model.current = restored.model;
    }
    const focused = document.activeElement;
    const change = on_newest_change(model.current, {
      newestId,
      isOwn: newestId !== null && latest.current.authorOf(newestId) === latest.current.ownUserId,
      metrics: metrics_of(list),
      isComposerFocused: focused instanceof Element && focused.matches(COMPOSER_INPUT_SELECTOR),
    });
    model.current = change.model;
    if (change.scrollToNewest) toNewest();
    // A list too short to scroll never fires a scroll event: ask from here.
    if (scroll_wants_older(metrics_of(list)) && list.scrollHeight <= list.clientHeight + 1) requestOlder();
  }, [rowsKey, newestId, toNewest, requestOlder]);

  // Growing rows keep the newest end in view.
  const resizeObserver = useRef<ResizeObserver | null>(null);
  useEffect(() => {
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() =>
      inNextFrame(() => {
        if (snaps_on_growth(model.current, performance.now())) toNewest();
      }),
    );
    resizeObserver.current = observer;
    for (const element of rows.current.values()) observer.observe(element);
    return () => {
      observer.disconnect();
      resizeObserver.current = null;
    };
  }, [inNextFrame, toNewest]);

  const registerRow = useCallback((messageId: string, element: HTMLElement | null) => {
    const previous = rows.current.get(messageId);
    if (previous && previous !== element) resizeObserver.current?.unobserve(previous);
    if (element) {
      rows.current.set(messageId, element);
      resizeObserver.current?.observe(element);
    } else {
      rows.current.delete(messageId);
    }
  }, []);

  const onImageLoad = useCallback(() => {
    if (model.current.isAtNewest) toNewest();
  }, [toNewest]);

  // A reply draft focuses the input without moving the list, and holds off the growth snap.
  useEffect(() => {
    if (!options.replyDraftId) return;
    model.current = { ...model.current, replyDraftSetAt: performance.now() };
    const focus = () => options.viewRef.current?.querySelector<HTMLElement>(COMPOSER_INPUT_SELECTOR)?.focus({ preventScroll: true });
    if (!options.isNarrow) {
      focus();
      return;
    }
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(focus);
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [options.replyDraftId, options.isNarrow, options.viewRef]);

  const flashTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (flashTimer.current) clearTimeout(flashTimer.current);
    },
    [],
  );
  const flash = useCallback((messageId: string) => {
    if (flashTimer.current) clearTimeout(flashTimer.current);
    setFlashingId(messageId);
    flashTimer.current = setTimeout(() => setFlashingId(null), FLASH_MS);
  }, []);

  // Jumps: a requested one (search) or a pinned one; the latter pages older history until found.
  const { requestedJumpId, pinnedJump, hasMoreOlder, isLoadingOlder } = options;
  useEffect(() => {
    if (!pinnedJump) model.current = { ...model.current, handledPinnedJump: null };
    const target = jump_target(model.current, requestedJumpId, pinnedJump);
    if (!target) return;
    const step = jump_step(target, new Set(latest.current.visibleIds), model.current, { hasMoreOlder, isLoadingOlder });
    if (step === 'load-older') {
      const rowCount = latest.current.visibleIds.length;
      // A page that brought nothing while older ones still exist has failed (offline, refused):
      // asking again at once would only repeat it, frame after frame.
      if (pagedForJump.current?.id === target.id && pagedForJump.current.rowCount === rowCount) {
        pagedForJump.current = null;
        console.warn('[quen] workspace search jump failed:', target.id);
        if (pinnedJump && !pinnedJump.keepAfterScroll) latest.current.setPinnedJump(null);
        else model.current = after_jump(model.current, target, pinnedJump);
        return;
      }
      if (requestOlder()) pagedForJump.current = { id: target.id, rowCount };
    }
    if (step !== 'scroll') return;
    // The jump counts as done only once its frame runs: a re-render in between (the older page's
    // loading flag going down, say) cancels the frame and must find the target still waiting.
    const frame = requestAnimationFrame(() => {
      model.current = after_jump(model.current, target, pinnedJump);
      // A target paged in sits at the oldest end: a smooth scroll there asks for the next page on
      // its way, and putting back the position for that page stops it short of the target.
      const behavior = pagedForJump.current?.id === target.id ? 'auto' : 'smooth';
      pagedForJump.current = null;
      rows.current.get(target.id)?.scrollIntoView({ behavior, block: 'nearest' });
      flash(target.id);
      if (target.source === 'requested') latest.current.onRequestedJumpHandled?.();
      else if (pinnedJump && !pinnedJump.keepAfterScroll) latest.current.setPinnedJump(null);
    });
    return () => cancelAnimationFrame(frame);
  }, [requestedJumpId, pinnedJump, rowsKey, hasMoreOlder, isLoadingOlder, olderSettled, requestOlder, flash]);

  const scrollToMessage = useCallback(
    (messageId: string) => {
      const element = rows.current.get(messageId);
      if (!element) return;
      model.current = { ...model.current, isAtNewest: false };
      element.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
      flash(messageId);
    },
    [flash],
  );

  // The open action menu closes when its row goes, on a press outside it, or after a scroll.
  const { openMenuId, setOpenMenuId } = options;
  const isMenuRowShown = openMenuId !== null && options.visibleIds.includes(openMenuId);
  useEffect(() => {
    if (openMenuId !== null && !isMenuRowShown) setOpenMenuId(null);
  }, [openMenuId, isMenuRowShown, setOpenMenuId]);
  useEffect(() => {
    menuOpenedAt.current = openMenuId ? (listRef.current?.scrollTop ?? 0) : null;
    if (!openMenuId) return;
    const onPointerDown = (event: PointerEvent) => {
      const bubble = rows.current.get(openMenuId);
      if (bubble && event.target instanceof Node && bubble.contains(event.target)) return;
      setOpenMenuId(null);
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    return () => document.removeEventListener('pointerdown', onPointerDown, true);
  }, [openMenuId, setOpenMenuId]);

  const onScroll = useCallback(() => {
    const list = listRef.current;
    if (!list) return;
    if (scroll_wants_older(metrics_of(list))) requestOlder();
    const openedAt = menuOpenedAt.current;
    if (openedAt !== null && menu_closes_on_scroll(openedAt, list.scrollTop)) latest.current.setOpenMenuId(null);
  }, [requestOlder]);

  return { listRef, newestSentinelRef, oldestSentinelRef, registerRow, flashingId, scrollToMessage, onScroll, onImageLoad };
}

export { useConversationScroll as conversation_scroll_manager };
