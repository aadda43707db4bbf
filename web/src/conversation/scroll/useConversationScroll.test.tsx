// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PinnedJump } from './scrollModel';
import { useConversationScroll, type ConversationScrollOptions } from './useConversationScroll';

// Frames run only when the test says so, to place re-renders between a jump and its frame.
let frames = new Map<number, FrameRequestCallback>();
let nextFrame = 1;
function run_frames() {
  const due = [...frames.values()];
  frames = new Map();
  for (const callback of due) callback(performance.now());
}

beforeEach(() => {
  frames = new Map();
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
    frames.set(nextFrame, callback);
    return nextFrame++;
  });
  vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
});
afterEach(() => vi.unstubAllGlobals());

function options(overrides: Partial<ConversationScrollOptions>): ConversationScrollOptions {
  return {
    scrollId: 'peer-1',
    visibleIds: ['m-1', 'm-2', 'm-3'],
    ownUserId: 'me',
    authorOf: () => 'peer-1',
    hasMoreOlder: true,
    isLoadingOlder: false,
    loadOlder: () => undefined,
    replyDraftId: null,
    isNarrow: false,
    requestedJumpId: null,
    pinnedJump: null,
    setPinnedJump: () => undefined,
    openMenuId: null,
    setOpenMenuId: () => undefined,
    viewRef: { current: null },
    ...overrides,
  };
}

describe('a jump to a shown row', () => {
  it.each([
    ['the loading flag goes down', { isLoadingOlder: false }],
    ['another older page arrives', { visibleIds: ['m-0', 'm-1', 'm-2', 'm-3'] }],
  ])('still scrolls and flashes when %s before its frame', (_case, change) => {
    const jump: PinnedJump = { id: 'm-1', keepAfterScroll: false, nonce: 1 };
    const setPinnedJump = vi.fn();
    const start = options({ pinnedJump: jump, setPinnedJump, isLoadingOlder: true });
    const { result, rerender } = renderHook((props: ConversationScrollOptions) => useConversationScroll(props), { initialProps: start });
    const row = document.createElement('div');
    row.scrollIntoView = vi.fn();
    act(() => result.current.registerRow('m-1', row));

    rerender({ ...start, ...change });
    act(() => run_frames());

    expect(row.scrollIntoView).toHaveBeenCalledTimes(1);
    expect(result.current.flashingId).toBe('m-1');
    expect(setPinnedJump).toHaveBeenCalledWith(null);
  });

  it('runs once for one request, however often the list re-renders after it', () => {
    const jump: PinnedJump = { id: 'm-2', keepAfterScroll: true, nonce: 1 };
    const start = options({ pinnedJump: jump });
    const { result, rerender } = renderHook((props: ConversationScrollOptions) => useConversationScroll(props), { initialProps: start });
    const row = document.createElement('div');
    row.scrollIntoView = vi.fn();
    act(() => result.current.registerRow('m-2', row));
    act(() => run_frames());
    rerender({ ...start, visibleIds: ['m-0', ...start.visibleIds] });
    act(() => run_frames());
    expect(row.scrollIntoView).toHaveBeenCalledTimes(1);
  });
});

describe('a jump to a row not loaded yet', () => {
  it('pages older history in, and gives up when a page brings nothing instead of asking again', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const loadOlder = vi.fn(async () => undefined);
    const setPinnedJump = vi.fn();
    const start = options({ pinnedJump: { id: 'm-old', keepAfterScroll: false, nonce: 1 }, setPinnedJump, loadOlder });
    const { result, rerender } = renderHook((props: ConversationScrollOptions) => useConversationScroll(props), { initialProps: start });
    result.current.listRef.current = document.createElement('div');
    // The list exists from the next render on, as it does once the view has mounted.
    rerender({ ...start, isLoadingOlder: true });
    await act(async () => rerender({ ...start }));
    expect(loadOlder).toHaveBeenCalledTimes(1);

    // The page arrives with rows: the jump asks for the next one.
    const grown = { ...start, visibleIds: ['m-0', ...start.visibleIds] };
    rerender(grown);
    await act(async () => run_frames());
    expect(loadOlder).toHaveBeenCalledTimes(2);

    // That one fails: nothing new, older ones still announced.
    await act(async () => run_frames());
    rerender({ ...grown });
    await act(async () => run_frames());
    expect(loadOlder).toHaveBeenCalledTimes(2);
    expect(setPinnedJump).toHaveBeenCalledWith(null);
    expect(warn).toHaveBeenCalledWith('[quen] workspace search jump failed:', 'm-old');
    warn.mockRestore();
  });
});
