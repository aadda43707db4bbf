// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { IconPicker } from './IconPicker';

afterEach(cleanup);

const ICONS = [
  { key: 'gem', label: 'Gem' },
  { key: 'heart', label: 'Сердце' },
];

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

describe('icon picker', () => {
  it('sends one choice at a time with the chosen colour, and takes another after a failure', async () => {
    const answer = deferred<void>();
    const onChoose = vi.fn().mockReturnValueOnce(answer.promise).mockResolvedValue(undefined);
    render(<IconPicker kind="topic" icons={ICONS} iconKey="gem" colorVariant={null} onClose={() => undefined} onChoose={onChoose} />);
    expect(screen.getByRole('radio', { name: 'Акцент' }).getAttribute('aria-checked')).toBe('true');
    expect(screen.getByRole('button', { name: 'Gem' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(screen.getByRole('radio', { name: 'Циан' }));
    fireEvent.click(screen.getByRole('button', { name: 'Сердце' }));
    fireEvent.click(screen.getByRole('button', { name: 'По умолчанию' }));
    expect(onChoose.mock.calls).toEqual([[{ iconKey: 'heart', colorVariant: 'cyan' }]]);
    await act(async () => answer.reject(new Error('color_variant')));
    expect(screen.getByRole('alert').textContent).toBe('color_variant');
    fireEvent.click(screen.getByRole('button', { name: 'По умолчанию' }));
    expect(onChoose.mock.calls[1]).toEqual([{ iconKey: null, colorVariant: 'cyan' }]);
  });

  it('a vault has no colour row', () => {
    render(<IconPicker kind="vault" icons={ICONS} iconKey={null} onClose={() => undefined} onChoose={vi.fn()} />);
    expect(screen.getByRole('dialog', { name: 'Иконка хранилища' })).toBeTruthy();
    expect(screen.queryAllByRole('radio')).toHaveLength(0);
  });
});
