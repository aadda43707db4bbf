// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effective_api_origin } from '../shell';
import {
  TOKEN_KEY,
  TOKEN_ORIGIN_KEY,
  clear_session_token,
  get_session_token,
  invalidate_session,
  on_session_unauthorized,
  reset_unauthorized_latch_for_tests,
  set_session_token,
} from './tokenStore';

const current = () => effective_api_origin();

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  reset_unauthorized_latch_for_tests();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('token store', () => {
  it('keeps the token with the origin it was issued for', () => {
    set_session_token('t1');
    expect(localStorage.getItem(TOKEN_KEY)).toBe('t1');
    expect(localStorage.getItem(TOKEN_ORIGIN_KEY)).toBe(current());
    expect(get_session_token()).toBe('t1');
    clear_session_token();
    expect(get_session_token()).toBeNull();
    expect(localStorage.getItem(TOKEN_ORIGIN_KEY)).toBeNull();
  });

  it('writes the current origin beside a token stored without one', () => {
    localStorage.setItem(TOKEN_KEY, 't2');
    expect(get_session_token()).toBe('t2');
    expect(localStorage.getItem(TOKEN_ORIGIN_KEY)).toBe(current());
  });

  it('drops a token issued for another service', () => {
    localStorage.setItem(TOKEN_KEY, 't3');
    localStorage.setItem(TOKEN_ORIGIN_KEY, 'https://elsewhere.example');
    expect(get_session_token()).toBeNull();
    expect(localStorage.getItem(TOKEN_KEY)).toBeNull();
    expect(localStorage.getItem(TOKEN_ORIGIN_KEY)).toBeNull();
  });

  it('rewrites an equivalent origin to the current spelling', () => {
    localStorage.setItem(TOKEN_KEY, 't4');
    localStorage.setItem(TOKEN_ORIGIN_KEY, `${current()}//`);
    expect(get_session_token()).toBe('t4');
    expect(localStorage.getItem(TOKEN_ORIGIN_KEY)).toBe(current());
  });

  it('treats an empty token as none', () => {
    localStorage.setItem(TOKEN_KEY, '');
    expect(get_session_token()).toBeNull();
  });

  it('reports nothing when storage throws, but fails the caller of a refused token write', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(get_session_token()).toBeNull();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    expect(() => set_session_token('t5')).toThrow('quota');
    expect(() => clear_session_token()).not.toThrow();
  });
});

describe('invalidate_session', () => {
  it('folds a burst of 401s into one session end and ends the next one again', () => {
    const ended = vi.fn();
    const stop = on_session_unauthorized(ended);
    localStorage.setItem(TOKEN_KEY, 'tok');
    invalidate_session();
    expect(localStorage.getItem(TOKEN_KEY)).toBeNull();
    vi.advanceTimersByTime(100);
    invalidate_session();
    expect(ended).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1900);
    invalidate_session();
    expect(ended).toHaveBeenCalledTimes(2);
    stop();
    vi.advanceTimersByTime(2000);
    invalidate_session();
    expect(ended).toHaveBeenCalledTimes(2);
  });

  it('raises the window event by its name', () => {
    const seen = vi.fn();
    window.addEventListener('quen-session-unauthorized', seen);
    invalidate_session();
    window.removeEventListener('quen-session-unauthorized', seen);
    expect(seen).toHaveBeenCalledTimes(1);
  });
});
