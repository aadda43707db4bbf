import { describe, expect, it } from 'vitest';
import {
  after_jump,
  distance_from_newest,
  distance_from_oldest,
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

// A reversed list 600 px high over 5,000 px of rows: scrollTop 0 is the newest end, -4,400 the oldest.
const at = (fromNewest: number, scrollHeight = 5_000, clientHeight = 600): ListMetrics => ({ scrollTop: -fromNewest, scrollHeight, clientHeight });
const model = (patch: Partial<ScrollModel> = {}): ScrollModel => ({ ...initial_scroll_model(), ...patch });

describe('measuring a reversed list', () => {
  it.each([
    [0, 0, 4_400],
    [100, 100, 4_300],
    [4_400, 4_400, 0],
  ])('%i px up is %i from the newest end and %i from the oldest', (up, newest, oldest) => {
    expect(distance_from_newest(at(up))).toBe(newest);
    expect(distance_from_oldest(at(up))).toBe(oldest);
  });
});

describe('paging older history', () => {
  it.each([
    ['near the oldest end', at(4_100), true],
    ['exactly 320 px from the oldest end', at(4_080), true],
    ['far from the oldest end', at(1_000), false],
    ['a list too short to scroll', at(0, 500, 600), true],
  ])('a scroll %s asks: %s', (_name, metrics, asks) => {
    expect(scroll_wants_older(metrics)).toBe(asks);
  });

  it.each([
    ['more exist and nothing runs', model(), { hasMoreOlder: true, isLoadingOlder: false }, true],
    ['no more exist', model(), { hasMoreOlder: false, isLoadingOlder: false }, false],
    ['a page is loading', model(), { hasMoreOlder: true, isLoadingOlder: true }, false],
    ['a request is in flight', model({ olderRequest: at(4_300) }), { hasMoreOlder: true, isLoadingOlder: false }, false],
  ])('a request is made when %s: %s', (_name, state, paging, allowed) => {
    expect(may_request_older(state, paging)).toBe(allowed);
  });

  it('asks exactly once until loading ends, then again', () => {
    const paging = { hasMoreOlder: true, isLoadingOlder: false };
    let state = model();
    const asked: number[] = [];
    // the sentinel and three scroll events report in the same moment
    for (let i = 0; i < 4; i += 1) {
      if (may_request_older(state, paging)) {
        state = request_older(state, at(4_200));
        asked.push(i);
      }
    }
    expect(asked).toEqual([0]);
    state = finish_older(restore_after_older(state, 'm-900', at(4_200)).model);
    expect(may_request_older(state, paging)).toBe(true);
  });

  it('keeps the rows on screen in place when the page arrives at the oldest end', () => {
    // the user was 4,200 px up; the page adds 3,000 px of older rows above
    const asked = request_older(model({ isAtNewest: false }), at(4_200));
    const { model: next, scrollTop } = restore_after_older(asked, 'newest', at(4_200));
    const after = { scrollTop: scrollTop!, scrollHeight: 8_000, clientHeight: 600 };
    expect(distance_from_newest(after)).toBe(4_200);
    expect(distance_from_oldest(after)).toBe(3_200);
    expect(next.newestId).toBe('newest');
  });

  it('keeps where the reader scrolled to while the page loaded, instead of pulling back to where it was asked for', () => {
    const asked = request_older(model({ isAtNewest: false }), at(4_200));
    expect(restore_after_older(asked, 'newest', at(4_650)).scrollTop).toBe(-4_650);
  });

  it('restores nothing when nothing was asked', () => {
    expect(restore_after_older(model(), 'x', at(300)).scrollTop).toBeNull();
  });
});

describe('following the newest message', () => {
  const change = (patch: Partial<Parameters<typeof on_newest_change>[1]> = {}) => ({
    newestId: 'new',
    isOwn: false,
    metrics: at(0),
    isComposerFocused: false,
    ...patch,
  });

  it.each([
    ['at the newest end', model({ newestId: 'old' }), change(), true],
    ['within 72 px of it after leaving', model({ newestId: 'old', isAtNewest: false }), change({ metrics: at(72) }), true],
    ['73 px up', model({ newestId: 'old', isAtNewest: false }), change({ metrics: at(73) }), false],
    ['while typing, a peer\'s reply', model({ newestId: 'old' }), change({ isComposerFocused: true }), false],
    ['while typing, the user\'s own message', model({ newestId: 'old' }), change({ isComposerFocused: true, isOwn: true }), true],
    ['the same newest message again', model({ newestId: 'new' }), change(), false],
  ])('%s: scrolls %s', (_name, state, next, scrolls) => {
    const result = on_newest_change(state, next);
    expect(result.scrollToNewest).toBe(scrolls);
    expect(result.model.newestId).toBe('new');
  });
});

describe('rows that grow', () => {
  it.each([
    ['at the newest end', model(), 1_000, true],
    ['away from it', model({ isAtNewest: false }), 1_000, false],
    ['50 ms after a reply draft', model({ replyDraftSetAt: 950 }), 1_000, false],
    ['120 ms after a reply draft', model({ replyDraftSetAt: 880 }), 1_000, true],
  ])('%s: snaps %s', (_name, state, now, snaps) => {
    expect(snaps_on_growth(state, now)).toBe(snaps);
  });
});

describe('the open action menu', () => {
  it.each([
    [-100, -135, false],
    [-100, -136, true],
    [-100, -64, true],
  ])('opened at %i, list at %i: closes %s', (opened, now, closes) => {
    expect(menu_closes_on_scroll(opened, now)).toBe(closes);
  });
});

describe('jumps', () => {
  const paging = { hasMoreOlder: true, isLoadingOlder: false };
  const pinned: PinnedJump = { id: 'p1', keepAfterScroll: false, nonce: 1 };

  it('prefers a requested jump to a pinned one', () => {
    expect(jump_target(model(), 'r1', pinned)).toEqual({ id: 'r1', source: 'requested' });
    expect(jump_target(model(), null, pinned)).toEqual({ id: 'p1', source: 'pinned' });
  });

  it('does not repeat a pinned jump with the same id, nonce and flag, but does with a new nonce', () => {
    const done = after_jump(model(), { id: 'p1', source: 'pinned' }, pinned);
    expect(done.isAtNewest).toBe(false);
    expect(jump_target(done, null, { ...pinned })).toBeNull();
    expect(jump_target(done, null, { ...pinned, nonce: 2 })).toEqual({ id: 'p1', source: 'pinned' });
    expect(jump_target(initial_scroll_model(), null, pinned)).not.toBeNull();
  });

  it.each([
    ['a loaded pinned target', { id: 'p1', source: 'pinned' as const }, new Set(['p1']), model(), paging, 'scroll'],
    ['a pinned target further back', { id: 'p1', source: 'pinned' as const }, new Set(['x']), model(), paging, 'load-older'],
    ['a pinned target while a page loads', { id: 'p1', source: 'pinned' as const }, new Set(['x']), model({ olderRequest: at(0) }), paging, 'wait'],
    ['a pinned target with nothing older', { id: 'p1', source: 'pinned' as const }, new Set(['x']), model(), { ...paging, hasMoreOlder: false }, 'wait'],
    ['a requested target not loaded', { id: 'r1', source: 'requested' as const }, new Set(['x']), model(), paging, 'wait'],
  ])('%s: %s', (_name, target, visible, state, olderPaging, step) => {
    expect(jump_step(target, visible, state, olderPaging)).toBe(step);
  });

  it('pages back one page at a time until a pinned message 5,000 back is loaded', () => {
    let loaded = 50;
    const target = { id: 'm-0', source: 'pinned' as const };
    let state = model();
    let pages = 0;
    for (;;) {
      // the loaded rows are the newest `loaded` of m-0 … m-5049
      const ids = { has: (id: string) => Number(id.slice(2)) >= 5_050 - loaded } as ReadonlySet<string>;
      const step = jump_step(target, ids, state, { hasMoreOlder: loaded < 5_050, isLoadingOlder: false });
      if (step === 'scroll') break;
      expect(step).toBe('load-older');
      state = request_older(state, at(0));
      loaded = Math.min(5_050, loaded + 50);
      pages += 1;
      state = finish_older(state);
    }
    expect(pages).toBe(100);
  });
});
