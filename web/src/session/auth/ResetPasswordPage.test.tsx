// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { AuthCallError } from './authApi';
import { ResetPasswordForm } from './ResetPasswordPage';

afterEach(cleanup);

async function submit_with(failure: AuthCallError) {
  render(<ResetPasswordForm href="http://127.0.0.1/reset-password?token=T" confirm={() => Promise.reject(failure)} />);
  for (const input of document.querySelectorAll<HTMLInputElement>('input[type="password"]')) {
    fireEvent.change(input, { target: { value: 'new-password-1' } });
  }
  fireEvent.submit(document.querySelector('form')!);
  return (await screen.findByRole('alert')).textContent;
}

describe('password reset form', () => {
  it.each(['CLIENT_VERSION_TOO_LOW', 'CLIENT_VERSION_REQUIRED', 'CLIENT_VERSION_INVALID'])(
    'words a refused version (%s) as the version block does, never as its code',
    async (code) => {
      const text = await submit_with(new AuthCallError(code, code, 426));
      expect(text).toBe('Эта версия клиента больше не поддерживается сервером. Обновите приложение и перезапустите его.');
    },
  );

  it('keeps the reset texts for the reset codes', async () => {
    expect(await submit_with(new AuthCallError('INVALID_TOKEN', 'INVALID_TOKEN', 400))).toBe(
      'Ссылка недействительна или просрочена. Запросите новое письмо.',
    );
  });
});
