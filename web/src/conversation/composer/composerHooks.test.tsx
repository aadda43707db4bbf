// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { stream_progress_key, useAiSendHold, useAiStreamWatchdog } from './aiChat';
import { useTypingPresence } from './useTypingPresence';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('use_typing_presence', () => {
  function setup(sendsTyping = true) {
    const frames: string[] = [];
    const texts: string[] = [];
    const { result, unmount } = renderHook(() =>
      useTypingPresence({ setText: (t) => texts.push(t), isSocketOpen: () => true, sendsTyping, sendPresence: (s) => frames.push(s), now: () => Date.now() }),
    );
    return { type: (t: string) => act(() => result.current(t)), frames, texts, unmount };
  }

  it('sends one typing frame for a burst of keys and idle 3 s after the last', () => {
    const h = setup();
    h.type('a');
    vi.advanceTimersByTime(50);
    h.type('ab');
    vi.advanceTimersByTime(150);
    expect(h.frames).toEqual(['typing']);
    h.type('abc');
    vi.advanceTimersByTime(150);
    expect(h.frames).toEqual(['typing']);
    vi.advanceTimersByTime(3000);
    expect(h.frames).toEqual(['typing', 'idle']);
    expect(h.texts).toEqual(['a', 'ab', 'abc']);
  });

  it('sends idle at once when the text is emptied', () => {
    const h = setup();
    h.type('');
    expect(h.frames).toEqual(['idle']);
  });

  it('stays silent where typing is not shown to anyone', () => {
    const h = setup(false);
    h.type('secret vault note');
    vi.advanceTimersByTime(5000);
    expect(h.frames).toEqual([]);
    expect(h.texts).toEqual(['secret vault note']);
  });

  it('stops its timers when the composer goes away', () => {
    const h = setup();
    h.type('a');
    h.unmount();
    vi.advanceTimersByTime(5000);
    expect(h.frames).toEqual([]);
  });
});

describe('AI chats', () => {
  it('holds sending for 2 s after a send and ends the hold in another conversation', () => {
    const { result, rerender } = renderHook(({ key }) => useAiSendHold(key), { initialProps: { key: 'bot' } });
    act(() => result.current.hold());
    expect(result.current.isHeld).toBe(true);
    act(() => vi.advanceTimersByTime(1999));
    expect(result.current.isHeld).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.isHeld).toBe(false);
    act(() => result.current.hold());
    rerender({ key: 'other' });
    expect(result.current.isHeld).toBe(false);
  });

  it('drops a stream without progress for 120 s, and restarts on progress', () => {
    const expire = vi.fn();
    const stream = (text: string) => ({ phase: 'streaming', text, activity: null, progressLog: [] });
    const { rerender } = renderHook(({ key }) => useAiStreamWatchdog(key, expire), { initialProps: { key: stream_progress_key(stream('a')) } });
    vi.advanceTimersByTime(100_000);
    rerender({ key: stream_progress_key(stream('ab')) });
    vi.advanceTimersByTime(100_000);
    expect(expire).not.toHaveBeenCalled();
    vi.advanceTimersByTime(20_000);
    expect(expire).toHaveBeenCalledTimes(1);
    expect(stream_progress_key(null)).toBeNull();
  });
});
