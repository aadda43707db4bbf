// Which pinned message the bar of a topic offers next. Pinned ids follow their messages' places in
// the loaded list (those not loaded first); the bar starts at the newest loaded one and each tap
// moves the cursor one loaded pin older, wrapping around to the newest.

/** `positionOf` gives a loaded message's index in the list, oldest first; undefined when not loaded. */
export function ordered_pinned_ids(pinnedIds: readonly string[], positionOf: (id: string) => number | undefined): string[] {
  const loaded: Array<[string, number]> = [];
  const notLoaded: string[] = [];
  for (const id of pinnedIds) {
    const at = positionOf(id);
    if (at === undefined) notLoaded.push(id);
    else loaded.push([id, at]);
  }
  loaded.sort((a, b) => a[1] - b[1]);
  return [...notLoaded, ...loaded.map(([id]) => id)];
}

/**
 * The target the bar shows: without a cursor the newest loaded pin; with one, the first loaded pin
 * walking older from it, cyclically (the cursor itself when no other is loaded). When none is
 * loaded, the newest pin, which a jump then pages in.
 */
export function pinned_bar_target(ordered: readonly string[], isLoaded: (id: string) => boolean, cursor: string | null): string | null {
  if (ordered.length === 0) return null;
  const start = cursor === null ? -1 : ordered.indexOf(cursor);
  if (start === -1) {
    for (let i = ordered.length - 1; i >= 0; i -= 1) if (isLoaded(ordered[i])) return ordered[i];
    return ordered[ordered.length - 1];
  }
  for (let step = 1; step <= ordered.length; step += 1) {
    const id = ordered[(start - step + ordered.length) % ordered.length];
    if (isLoaded(id)) return id;
  }
  return cursor;
}
