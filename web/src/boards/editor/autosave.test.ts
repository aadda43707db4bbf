import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CardChanges } from '../api/boardApi';
import { AUTOSAVE_DELAY_MS, CardAutosave, card_patch, type EditableCard } from './autosave';

const base: EditableCard = {
  title: 'Задача',
  description: null,
  assignees: [],
  is_done: false,
  labels: [],
  checklist: [],
  color_variant: null,
  due_at: null,
};

type Pending = { patch: CardChanges; resolve(): void; reject(error: Error): void };

function harness(card = base) {
  const saves: Pending[] = [];
  const hooks = {
    save: (patch: CardChanges) =>
      new Promise<void>((resolve, reject) => {
        saves.push({ patch, resolve, reject });
      }),
    onSaved: vi.fn(),
    onError: vi.fn(),
  };
  return { saves, hooks, autosave: new CardAutosave(card, hooks) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('card autosave', () => {
  it('saves 400 ms after the last of several changes, once', () => {
    const { saves, autosave } = harness();
    autosave.change({ ...base, title: 'З' });
    vi.advanceTimersByTime(300);
    autosave.change({ ...base, title: 'За' });
    vi.advanceTimersByTime(AUTOSAVE_DELAY_MS - 1);
    expect(saves).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(saves).toHaveLength(1);
    expect(saves[0].patch.title).toBe('За');
  });

  it('saves nothing for a change back to what was saved', () => {
    const { saves, autosave } = harness();
    autosave.change({ ...base, is_done: true });
    autosave.change({ ...base });
    vi.advanceTimersByTime(1000);
    expect(saves).toHaveLength(0);
  });

  it('stops saving while the title is blank, and saves again once it is not', () => {
    const { saves, autosave } = harness();
    autosave.change({ ...base, title: '   ' });
    vi.advanceTimersByTime(1000);
    expect(saves).toHaveLength(0);
    autosave.change({ ...base, title: 'Новое' });
    vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    expect(saves.map((s) => s.patch.title)).toEqual(['Новое']);
  });

  it('saves a change made during a running save once that save ends', async () => {
    const { saves, hooks, autosave } = harness();
    autosave.change({ ...base, title: 'Один' });
    vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    autosave.change({ ...base, title: 'Два' });
    vi.advanceTimersByTime(5 * AUTOSAVE_DELAY_MS);
    expect(saves).toHaveLength(1);
    saves[0].resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(hooks.onSaved).toHaveBeenCalledTimes(1);
    expect(saves).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(saves.map((s) => s.patch.title)).toEqual(['Один', 'Два']);
  });

  it('shows a failed save and tries again with the next change only', async () => {
    const { saves, hooks, autosave } = harness();
    autosave.change({ ...base, title: 'Один' });
    vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    saves[0].reject(new Error('card (500)'));
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 3);
    expect(hooks.onError).toHaveBeenCalledWith('card (500)');
    expect(saves).toHaveLength(1);
    autosave.change({ ...base, title: 'Один!' });
    vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    expect(saves).toHaveLength(2);
  });

  it('sends a pending change at once when the editor closes', () => {
    const { saves, autosave } = harness();
    autosave.change({ ...base, description: 'последнее' });
    vi.advanceTimersByTime(100);
    autosave.flush();
    expect(saves.map((s) => s.patch.description)).toEqual(['последнее']);
    vi.advanceTimersByTime(1000);
    expect(saves).toHaveLength(1);
  });

  it('sends the full card with the assignee and labels as the service keeps them', () => {
    const patch = card_patch({
      ...base,
      assignees: ['u1'],
      labels: [
        { id: 'a', text: '  Срочно ', color: '#c85732' },
        { id: 'b', text: '   ', color: '#6f7c44' },
      ],
    });
    expect(patch).toEqual({
      title: 'Задача',
      description: null,
      assignee_id: 'u1',
      assignees: ['u1'],
      is_done: false,
      labels: [
        { id: 'a', text: 'Срочно', color: '#c85732' },
        { id: 'b', text: 'Метка', color: '#6f7c44' },
      ],
      checklist: [],
      color_variant: null,
      due_at: null,
    });
    expect(card_patch(base).assignee_id).toBeNull();
  });
});
