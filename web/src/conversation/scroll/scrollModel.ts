// The decisions of the message list's scrolling, apart from the DOM: when to page older history,
// where to put the list when a page arrives, when to follow the newest message, when a growing
// row may pull the list back down, and which jump to make. The hook useConversationScroll feeds
// it measurements and observer reports and carries out what it answers.
//
// The list is a reversed column (newest row first in document order, drawn at the bottom).
// Chromium reports such a list's scrollTop as 0 at the newest end and negative towards the
// oldest, so the distance from the newest end is -scrollTop.

export const STICK_TO_NEWEST_PX = 72;
export const NEAR_OLDEST_PX = 320;
export const OLDEST_SENTINEL_ROOT_MARGIN = '400px 0px 200px 0px';
export const MENU_CLOSE_SCROLL_PX = 36;
export const FLASH_MS = 1_500;
/** A reply draft makes the composer grow; the list must not chase that growth. */
export const REPLY_GRACE_MS = 120;

export type ListMetrics = { scrollTop: number; scrollHeight: number; clientHeight: number };

export function distance_from_newest(metrics: ListMetrics): number {
  return Math.max(0, -metrics.scrollTop);
}

export function distance_from_oldest(metrics: ListMetrics): number {
  return Math.max(0, metrics.scrollHeight - metrics.clientHeight - distance_from_newest(metrics));
}

export function overflows(metrics: ListMetrics): boolean {
  return metrics.scrollHeight > metrics.clientHeight + 1;
}

/** The list's scrollTop that puts it `distance` pixels from its newest end. */
export function scroll_top_at(distance: number): number {
  return distance <= 0 ? 0 : -distance;
}

export type PinnedJump = { id: string; keepAfterScroll: boolean; nonce: number };

export type ScrollModel = {
  isAtNewest: boolean;
  /** The list as it stood when the older page was asked for; null while none is in flight. */
  olderRequest: ListMetrics | null;
  newestId: string | null;
  replyDraftSetAt: number | null;
  handledPinnedJump: PinnedJump | null;
};

/** Every conversation starts here: at the newest end, nothing asked, nothing remembered. */
export function initial_scroll_model(): ScrollModel {
  return { isAtNewest: true, olderRequest: null, newestId: null, replyDraftSetAt: null, handledPinnedJump: null };
}

export type OlderPaging = { hasMoreOlder: boolean; isLoadingOlder: boolean };

/** One request at a time, and only while there is something to ask for. */
export function may_request_older(model: ScrollModel, paging: OlderPaging): boolean {
  return paging.hasMoreOlder && !paging.isLoadingOlder && model.olderRequest === null;
}

/** A scroll near the oldest end asks for more; so does a list too short to scroll at all. */
export function scroll_wants_older(metrics: ListMetrics): boolean {
  return !overflows(metrics) || distance_from_oldest(metrics) <= NEAR_OLDEST_PX;
}

export function request_older(model: ScrollModel, metrics: ListMetrics): ScrollModel {
  return { ...model, olderRequest: { ...metrics } };
}

/**
 * The older page is in the list: the rows on screen keep their place. A page grows the list at
 * its oldest end only, so keeping the distance from the newest end keeps them still. That is the
 * distance when the page arrives (`arrived`), not when it was asked for: the reader may have
 * scrolled on while it loaded, and going back there would jump.
 */
export function restore_after_older(model: ScrollModel, newestId: string | null, arrived: ListMetrics): { model: ScrollModel; scrollTop: number | null } {
  if (model.olderRequest === null) return { model, scrollTop: null };
  const scrollTop = scroll_top_at(distance_from_newest(arrived));
  return { model: { ...model, newestId }, scrollTop };
}

/** Loading ended (with or without rows): the next request may go. */
export function finish_older(model: ScrollModel): ScrollModel {
  return model.olderRequest === null ? model : { ...model, olderRequest: null };
}

export type NewestChange = {
  newestId: string | null;
  isOwn: boolean;
  metrics: ListMetrics;
  isComposerFocused: boolean;
};

/**
 * A new newest message: follow it when the list is at its newest end, unless the user is typing
 * and the message is someone else's (the list must not move under the reader's eyes then).
 */
export function on_newest_change(model: ScrollModel, change: NewestChange): { model: ScrollModel; scrollToNewest: boolean } {
  if (change.newestId === model.newestId) return { model, scrollToNewest: false };
  const next = { ...model, newestId: change.newestId };
  const isNear = model.isAtNewest || distance_from_newest(change.metrics) <= STICK_TO_NEWEST_PX;
  if (!isNear || change.newestId === null) return { model: next, scrollToNewest: false };
  return { model: next, scrollToNewest: !(change.isComposerFocused && !change.isOwn) };
}

/** A row grew (a picture, a card): keep the newest end in view, except just after a reply draft. */
export function snaps_on_growth(model: ScrollModel, now: number): boolean {
  if (!model.isAtNewest) return false;
  return model.replyDraftSetAt === null || now - model.replyDraftSetAt >= REPLY_GRACE_MS;
}

export function menu_closes_on_scroll(scrollTopAtOpen: number, scrollTop: number): boolean {
  return Math.abs(scrollTop - scrollTopAtOpen) >= MENU_CLOSE_SCROLL_PX;
}

export type JumpTarget = { id: string; source: 'requested' | 'pinned' };

function same_jump(a: PinnedJump | null, b: PinnedJump | null): boolean {
  return a !== null && b !== null && a.id === b.id && a.nonce === b.nonce && a.keepAfterScroll === b.keepAfterScroll;
}

/** A requested jump (a search hit) wins; a pinned jump already carried out is not repeated. */
export function jump_target(model: ScrollModel, requestedId: string | null, pinnedJump: PinnedJump | null): JumpTarget | null {
  if (requestedId) return { id: requestedId, source: 'requested' };
  if (pinnedJump && !same_jump(pinnedJump, model.handledPinnedJump)) return { id: pinnedJump.id, source: 'pinned' };
  return null;
}

export type JumpStep = 'scroll' | 'load-older' | 'wait';

/**
 * What to do for the target now. A pinned target outside the loaded history pulls older pages in
 * one at a time until it appears or none remain; a requested one is paged in by its owner.
 */
export function jump_step(target: JumpTarget, visibleIds: ReadonlySet<string>, model: ScrollModel, paging: OlderPaging): JumpStep {
  if (visibleIds.has(target.id)) return 'scroll';
  if (target.source === 'pinned' && may_request_older(model, paging)) return 'load-older';
  return 'wait';
}

/** After scrolling to the target: the list has left its newest end, and the jump is remembered. */
export function after_jump(model: ScrollModel, target: JumpTarget, pinnedJump: PinnedJump | null): ScrollModel {
  const handledPinnedJump = target.source === 'pinned' ? pinnedJump : model.handledPinnedJump;
  return { ...model, isAtNewest: false, handledPinnedJump };
}
