// When Enter sends and when it breaks the line. On a phone-sized touch layout Enter always breaks
// the line and only the button sends; elsewhere Shift+Enter breaks it and Enter sends.

export type KeyLike = { key: string; code?: string; keyCode?: number; shiftKey: boolean; isComposing?: boolean };

export function is_enter(event: KeyLike): boolean {
  return event.key === 'Enter' || event.code === 'Enter' || event.code === 'NumpadEnter' || event.keyCode === 13;
}

/** Enter-breaks-line mode: the narrow layout of a touch device. */
export function enter_breaks_line(isNarrow: boolean, media: { coarsePointer: boolean; noHover: boolean; touchPoints: number }): boolean {
  return isNarrow && (media.coarsePointer || media.noHover || media.touchPoints > 0);
}

export type HintState = { count: number; active: number };

export type KeyAction =
  | { kind: 'newline' }
  | { kind: 'send' }
  | { kind: 'hint-move'; active: number }
  | { kind: 'hint-pick' }
  | { kind: 'none' };

/** What a key-down in the input does; `hints` is the open hint list, if any. */
export function composer_key_action(event: KeyLike, breaksLine: boolean, hints: HintState | null): KeyAction {
  const composing = !!event.isComposing || event.keyCode === 229;
  const enter = is_enter(event);
  if (enter && !composing && (breaksLine || event.shiftKey)) return { kind: 'newline' };
  if (hints && hints.count > 0 && !composing) {
    if (event.key === 'ArrowDown') return { kind: 'hint-move', active: Math.min(hints.count - 1, hints.active + 1) };
    if (event.key === 'ArrowUp') return { kind: 'hint-move', active: Math.max(0, hints.active - 1) };
    if (event.key === 'Tab' || (enter && !event.shiftKey && !breaksLine)) return { kind: 'hint-pick' };
  }
  if (enter && !event.shiftKey && !composing && !breaksLine) return { kind: 'send' };
  return { kind: 'none' };
}
