// Measures the conversation pane and its main column and decides the rail and compact rows.
import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { read_pane_width, write_pane_width, clamp_width } from '../core';
import { are_rows_compact, is_rail_shown, RIGHT_RAIL_PANE } from './railLayout';

/** Read once per page: a later change in another tab applies after a reload. */
let storedRailWidth: number | null = null;

export type RailLayout = {
  wrapperRef: (element: HTMLElement | null) => void;
  mainRef: (element: HTMLElement | null) => void;
  isRailShown: boolean;
  areRowsCompact: boolean;
  railWidth: number;
  setRailWidth: (width: number) => void;
  commitRailWidth: (width: number) => void;
};

// The element lives in state and the observer in an effect, so a remount of the effects alone
// (as StrictMode does) observes the element again instead of leaving it unwatched.
function useWidth(): [number, (element: HTMLElement | null) => void] {
  const [element, setElement] = useState<HTMLElement | null>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    if (!element || typeof ResizeObserver === 'undefined') return;
    setWidth(element.getBoundingClientRect().width);
    let frame: number | null = null;
    const observer = new ResizeObserver(() => {
      if (frame !== null) return;
      frame = requestAnimationFrame(() => {
        frame = null;
        setWidth(element.getBoundingClientRect().width);
      });
    });
    observer.observe(element);
    return () => {
      observer.disconnect();
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [element]);
  return [width, setElement];
}

export function useRailLayout(isNarrow: boolean): RailLayout {
  const [paneWidth, wrapperRef] = useWidth();
  const [mainWidth, mainRef] = useWidth();
  const [railWidth, setWidth] = useState(() => (storedRailWidth ??= read_pane_width(RIGHT_RAIL_PANE)));
  const wasShown = useRef(false);
  const isRailShown = paneWidth > 0 && is_rail_shown(wasShown.current, paneWidth, railWidth, isNarrow);
  wasShown.current = isRailShown;

  const setRailWidth = useCallback((width: number) => setWidth(clamp_width(width, RIGHT_RAIL_PANE)), []);
  const commitRailWidth = useCallback((width: number) => {
    storedRailWidth = clamp_width(width, RIGHT_RAIL_PANE);
    write_pane_width(RIGHT_RAIL_PANE, storedRailWidth);
  }, []);

  return { wrapperRef, mainRef, isRailShown, areRowsCompact: are_rows_compact(isNarrow, mainWidth), railWidth, setRailWidth, commitRailWidth };
}
