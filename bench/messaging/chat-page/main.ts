// The conversation state's list changes with a long chat loaded, against the least an unchanging
// list can cost for the same change: one copy of the list with the new rows at an end. Each
// figure starts from a freshly cloned chat, as rows read from the database are, and runs a burst
// of changes one on the result of the other, as the reducer does. The list functions are called
// as the reducer calls them for "upsert-message" and "prepend-messages" (the reducer's module
// reaches the app shell, which a bare page cannot start).
import { indexed_rows, with_older_rows, with_row } from '../../../web/src/messaging/messageList';
import type { LocalMessageRow } from '../../../web/src/messaging/types';
import { rows_for } from '../page/rows';

export type Variant = 'load' | 'arrive' | 'receipt' | 'bare-append' | 'prepend' | 'bare-prepend';

const PAGE = 50;
// The page's clock ticks in 0.1 ms steps: each figure is the mean of a burst of this many changes.
const BURST = 20;

type Row = LocalMessageRow;
type Fixture = { loaded: Row[]; arriving: Row[]; olderPages: Row[][] };

/** `count` loaded rows of one chat, BURST newer arriving rows and BURST pages of older rows. */
function fixture(count: number): Fixture {
  const older = BURST * PAGE;
  const all = structuredClone(rows_for(older + count + BURST)).map((row) => ({ ...row, peerId: 'peer-0' }));
  const olderPages = Array.from({ length: BURST }, (_, i) => all.slice(older - (i + 1) * PAGE, older - i * PAGE));
  return { olderPages, loaded: all.slice(older, older + count), arriving: all.slice(older + count) };
}

/** Runs `change` on each input in turn, each time on the list the previous change made. */
function burst<T>(list: Row[], inputs: T[], change: (list: Row[], input: T) => Row[]): Row[] {
  for (const input of inputs) list = change(list, input);
  return list;
}

// Each returns the time of one change, in ms.
const variants: Record<Variant, (f: Fixture) => number> = {
  // What "set-messages" adds to a load: the chat's id index.
  load: (f) => timed(1, () => indexed_rows(f.loaded)),
  arrive: (f) => {
    const shown = indexed_rows(f.loaded);
    return timed(BURST, () => burst(shown, f.arriving, (list, row) => with_row(list, row)));
  },
  // A newer copy of a shown row that keeps its place, as a read receipt or an edit brings.
  receipt: (f) => {
    const shown = indexed_rows(f.loaded);
    const copies = f.loaded.slice(-BURST).map((row) => ({ ...row, read: true }));
    return timed(BURST, () => burst(shown, copies, (list, row) => with_row(list, row)));
  },
  'bare-append': (f) => timed(BURST, () => burst(f.loaded, f.arriving, (list, row) => list.concat([row]))),
  prepend: (f) => {
    const shown = indexed_rows(f.loaded);
    return timed(BURST, () => burst(shown, f.olderPages, with_older_rows));
  },
  'bare-prepend': (f) => timed(BURST, () => burst(f.loaded, f.olderPages, (list, page) => page.concat(list))),
};

function timed(changes: number, work: () => unknown): number {
  const t = performance.now();
  work();
  return (performance.now() - t) / changes;
}

/** `times` figures of one variant, each on a freshly cloned chat of `count` rows. */
function run(variant: Variant, count: number, times: number): number[] {
  return Array.from({ length: times }, () => variants[variant](fixture(count)));
}

declare global {
  interface Window {
    chatBench: { run: typeof run };
  }
}
window.chatBench = { run };
