// Resizable pane widths, kept in local storage as decimal pixel integers. A value that does not
// parse gives the default; one that parses is clamped, so a width saved on a larger screen or
// by an older build never produces an unusable layout.
import { useCallback, useState } from 'react';

export type PaneSpec = { key: string; min: number; max: number; fallback: number };

export const SIDEBAR_PANE: PaneSpec = { key: 'quen_sidebar_width_px', min: 220, max: 750, fallback: 220 };
export const TOPIC_RAIL_PANE: PaneSpec = { key: 'quen_topic_rail_width_px', min: 80, max: 416, fallback: 320 };
/** The topic rail's search needs at least this width to be usable. */
export const TOPIC_RAIL_SEARCH_MIN = 184;

export function clamp_width(value: number, spec: PaneSpec): number {
  // NaN would pass both bounds untouched and be stored as "NaN"; it means no usable width at all.
  if (Number.isNaN(value)) return spec.fallback;
  return Math.min(spec.max, Math.max(spec.min, Math.round(value)));
}

export function parse_stored_width(raw: string | null, spec: PaneSpec): number {
  if (raw === null || !/^\s*[+-]?\d+\s*$/.test(raw)) return spec.fallback;
  return clamp_width(Number.parseInt(raw, 10), spec);
}

export function read_pane_width(spec: PaneSpec, storage: Storage | undefined = safe_local_storage()): number {
  try {
    return parse_stored_width(storage ? storage.getItem(spec.key) : null, spec);
  } catch {
    return spec.fallback;
  }
}

export function write_pane_width(spec: PaneSpec, width: number, storage: Storage | undefined = safe_local_storage()): void {
  try {
    storage?.setItem(spec.key, String(clamp_width(width, spec)));
  } catch {
    // Storage that refuses writes keeps the width for this page only.
  }
}

function safe_local_storage(): Storage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : window.localStorage;
  } catch {
    return undefined;
  }
}

export type PaneWidths = {
  sidebarWidth: number;
  topicRailWidth: number;
  setSidebarWidth: (width: number) => void;
  setTopicRailWidth: (width: number) => void;
  /** Called when the rail's search opens: widens a narrow rail and stores the new width. */
  widenTopicRailForSearch: () => void;
};

export function usePaneWidths(): PaneWidths {
  const [sidebarWidth, setSidebar] = useState(() => read_pane_width(SIDEBAR_PANE));
  const [topicRailWidth, setRail] = useState(() => read_pane_width(TOPIC_RAIL_PANE));

  const setSidebarWidth = useCallback((width: number) => {
    const next = clamp_width(width, SIDEBAR_PANE);
    setSidebar(next);
    write_pane_width(SIDEBAR_PANE, next);
  }, []);

  const setTopicRailWidth = useCallback((width: number) => {
    const next = clamp_width(width, TOPIC_RAIL_PANE);
    setRail(next);
    write_pane_width(TOPIC_RAIL_PANE, next);
  }, []);

  const widenTopicRailForSearch = useCallback(() => {
    setRail((current) => {
      if (current >= TOPIC_RAIL_SEARCH_MIN) return current;
      write_pane_width(TOPIC_RAIL_PANE, TOPIC_RAIL_SEARCH_MIN);
      return TOPIC_RAIL_SEARCH_MIN;
    });
  }, []);

  return { sidebarWidth, topicRailWidth, setSidebarWidth, setTopicRailWidth, widenTopicRailForSearch };
}

export { usePaneWidths as use_pane_widths };
