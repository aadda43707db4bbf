// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SessionResetProvider } from '../../shell/SessionResetProvider';
import { AuthProvider } from './AuthProvider';
import type { OAuthHost } from './authEnvironment';
import { make_env } from './fakeAuthEnvironment';
import { HandoffConfirmation } from './HandoffConfirmation';

afterEach(cleanup);

/** Mounts the provider with a flow that asks the hand-off question at page load. */
function mount_asking(code: string) {
  const answers: boolean[] = [];
  const t = make_env();
  let hostRef: OAuthHost | null = null;
  t.env.oauth = {
    providers: [],
    submit: vi.fn(),
    resume: async (host) => {
      hostRef = host;
      answers.push(await host.confirmHandoff(code));
    },
  };
  render(
    <SessionResetProvider>
      <AuthProvider environment={t.env}>
        <HandoffConfirmation />
      </AuthProvider>
    </SessionResetProvider>,
  );
  return { answers, host: () => hostRef! };
}

describe('hand-off confirmation', () => {
  it('asks with the code, starts on "Отмена" and hands over only on "Подтвердить"', async () => {
    const { answers } = mount_asking('3FA21C');
    const dialog = await screen.findByRole('alertdialog');
    expect(dialog.textContent).toContain(
      'Подтвердите вход в приложение ZEV на компьютере. Подтверждайте, только если приложение сейчас показывает код 3FA21C.',
    );
    expect(document.activeElement?.textContent).toBe('Отмена');
    fireEvent.click(screen.getByRole('button', { name: 'Подтвердить' }));
    await waitFor(() => expect(answers).toEqual([true]));
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('answers "no" on "Отмена"', async () => {
    const { answers } = mount_asking('ABCDEF');
    fireEvent.click(await screen.findByRole('button', { name: 'Отмена' }));
    await waitFor(() => expect(answers).toEqual([false]));
  });

  it('answers "no" to a question replaced by a newer one', async () => {
    const { answers, host } = mount_asking('111111');
    await screen.findByRole('alertdialog');
    let second: Promise<boolean> | null = null;
    act(() => {
      second = host().confirmHandoff('222222');
    });
    await waitFor(() => expect(answers).toEqual([false]));
    expect(screen.getByRole('alertdialog').textContent).toContain('222222');
    fireEvent.click(screen.getByRole('button', { name: 'Подтвердить' }));
    await expect(second!).resolves.toBe(true);
  });

  it('shows markup in a code as text', async () => {
    mount_asking('<img src=x onerror=alert(1)>');
    const dialog = await screen.findByRole('alertdialog');
    expect(dialog.querySelector('img')).toBeNull();
    expect(dialog.textContent).toContain('<img src=x onerror=alert(1)>');
  });
});
