// Measures the conversation pane and its main column and decides the rail and compact rows.
import { useCallback, useEffect, useRef, useState } from 'react';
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

function useWidth(): [number, (element: HTMLElement | null) => void] {
  const [width, setWidth] = useState(0);
  const observer = useRef<ResizeObserver | null>(null);
  const frame = useRef<number | null>(null);
  const ref = useCallback((element: HTMLElement | null) => {
    observer.current?.disconnect();
    observer.current = null;
    if (!element || typeof ResizeObserver === 'undefined') return;
    setWidth(element.getBoundingClientRect().width);
    observer.current = new ResizeObserver(() => {
      if (frame.current !== null) return;
      frame.current = requestAnimationFrame(() => {
        frame.current = null;
        setWidth(element.getBoundingClientRect().width);
      });
    });
    observer.current.observe(element);
  }, []);
  useEffect(
    () => () => {
      observer.current?.disconnect();
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );
  return [width, ref];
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
