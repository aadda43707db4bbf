import { enter_breaks_line } from './enterRules';

function media_matches(query: string): boolean {
  try {
    return window.matchMedia?.(query).matches === true;
  } catch {
    return false;
  }
}

/** Enter breaks the line on the narrow layout of a touch device. */
export function useEnterBreaksLine(isNarrow: boolean): boolean {
  return enter_breaks_line(isNarrow, {
    coarsePointer: media_matches('(pointer: coarse)'),
    noHover: media_matches('(hover: none)'),
    touchPoints: typeof navigator === 'undefined' ? 0 : navigator.maxTouchPoints ?? 0,
  });
}
