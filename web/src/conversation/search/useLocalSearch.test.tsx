// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { make_text_envelope, type LocalMessageRow } from '../../messaging';
import { LOCAL_SEARCH_DELAY_MS } from './localSearch';
import { useLocalSearch } from './useLocalSearch';

const row = (id: string, text: string): LocalMessageRow => ({ id, peerId: 'anna', from_id: 'anna', to_id: 'me', created_at: 1, plaintext: make_text_envelope(text) });
const inputs = { ownUserId: 'me', peerLabel: 'anna', isVault: false };

/** A loader whose answers the test hands out one by one. */
function scripted_loader() {
  const pending: Array<{ key: string; answer: (rows: LocalMessageRow[] | Error) => void }> = [];
  const load = vi.fn(
    (key: string) =>
      new Promise<LocalMessageRow[]>((resolve, reject) => {
        pending.push({ key, answer: (rows) => (rows instanceof Error ? reject(rows) : resolve(rows)) });
      }),
  );
  return { load, pending };
}

describe('the local search run', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('starts one search for keystrokes that come within the delay, and shows its results', async () => {
    const { load, pending } = scripted_loader();
    const { result, rerender } = renderHook(({ query }) => useLocalSearch('dm:anna', query, inputs, load), { initialProps: { query: '' } });
    expect(result.current.kind).toBe('idle');
    for (const query of ['в', 'вс', 'встр']) {
      rerender({ query });
      act(() => vi.advanceTimersByTime(LOCAL_SEARCH_DELAY_MS - 50));
    }
    expect(load).not.toHaveBeenCalled();
    expect(result.current.kind).toBe('running');
    act(() => vi.advanceTimersByTime(50));
    expect(load).toHaveBeenCalledTimes(1);
    await act(async () => pending[0].answer([row('m1', 'встреча в десять'), row('m2', 'другое')]));
    expect(result.current).toMatchObject({ kind: 'done', results: [{ messageId: 'm1' }] });
  });

  it('drops the answer of a query that changed while it ran, and of a closed panel', async () => {
    const { load, pending } = scripted_loader();
    const { result, rerender, unmount } = renderHook(({ query }) => useLocalSearch('dm:anna', query, inputs, load), { initialProps: { query: 'старое' } });
    act(() => vi.advanceTimersByTime(LOCAL_SEARCH_DELAY_MS));
    rerender({ query: 'новое' });
    await act(async () => pending[0].answer([row('old', 'старое')]));
    expect(result.current.kind).toBe('running');
    act(() => vi.advanceTimersByTime(LOCAL_SEARCH_DELAY_MS));
    await act(async () => pending[1].answer([row('new', 'новое')]));
    expect(result.current).toMatchObject({ kind: 'done', results: [{ messageId: 'new' }] });

    rerender({ query: 'ещё' });
    act(() => vi.advanceTimersByTime(LOCAL_SEARCH_DELAY_MS));
    unmount();
    await act(async () => pending[2].answer([row('late', 'ещё')]));
    expect(result.current).toMatchObject({ kind: 'running' });
  });

  it('shows a failure by its text, and the next query starts over', async () => {
    const { load, pending } = scripted_loader();
    const { result, rerender } = renderHook(({ query }) => useLocalSearch('vault:v1', query, { ...inputs, isVault: true }, load), { initialProps: { query: 'план' } });
    act(() => vi.advanceTimersByTime(LOCAL_SEARCH_DELAY_MS));
    await act(async () => pending[0].answer(new Error('хранилище недоступно')));
    expect(result.current).toEqual({ kind: 'failed', text: 'хранилище недоступно' });
    rerender({ query: 'планы' });
    expect(result.current.kind).toBe('running');
    act(() => vi.advanceTimersByTime(LOCAL_SEARCH_DELAY_MS));
    await act(async () => pending[1].answer([]));
    expect(result.current).toEqual({ kind: 'done', results: [] });
    expect(load.mock.calls.map(([key]) => key)).toEqual(['vault:v1', 'vault:v1']);
  });
});
