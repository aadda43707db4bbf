// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SessionResetProvider } from '../../shell/SessionResetProvider';
import { AuthProvider } from './AuthProvider';
import type { AuthEnvironment, OAuthDriver } from './authEnvironment';
import { ann, make_env } from './fakeAuthEnvironment';
import { WelcomeScreen } from './WelcomeScreen';

afterEach(cleanup);

function mount(env: AuthEnvironment, isDesktop = false) {
  render(
    <SessionResetProvider>
      <AuthProvider environment={env}>
        <WelcomeScreen isDesktop={isDesktop} />
      </AuthProvider>
    </SessionResetProvider>,
  );
}

const input = (name: string) => document.querySelector<HTMLInputElement>(`input[name="${name}"]`)!;
const type = (name: string, value: string) => fireEvent.change(input(name), { target: { value } });

describe('welcome screen', () => {
  it('suggests a user name from the e-mail but never replaces one the user typed', async () => {
    const t = make_env();
    mount(t.env);
    fireEvent.click(await screen.findByRole('tab', { name: 'Регистрация' }));
    type('reg-email', 'a.b-c@example.com');
    await waitFor(() => expect(input('username').value).toMatch(/^abc_[0-9a-f]{4}$/));
    type('reg-email', 'x.y@example.com');
    await waitFor(() => expect(input('username').value).toMatch(/^xy_[0-9a-f]{4}$/));
    type('username', 'my_name');
    type('reg-email', 'other@example.com');
    await act(async () => {});
    expect(input('username').value).toBe('my_name');
  });

  it('labels the invite field by whether registration is open', async () => {
    const t = make_env();
    t.env.requirements.fetchOpenRegistration = async () => true;
    mount(t.env);
    fireEvent.click(await screen.findByRole('tab', { name: 'Регистрация' }));
    await screen.findByText('Инвайт-код (необязательно)');
    expect(input('invite').placeholder).toBe('можно оставить пустым');
  });

  it('offers the short re-login form with its note for a stored identity without a token, until a message shows', async () => {
    const t = make_env({ stored: ann });
    mount(t.env);
    await screen.findByText(/Локальный профиль сохранён/);
    expect(screen.queryByRole('tab')).toBeNull();
    expect(input('email').value).toBe('ann@example.com');
    fireEvent.click(screen.getByRole('button', { name: 'Войти' }));
    await screen.findByRole('alert');
    expect(screen.queryByText(/Локальный профиль сохранён/)).toBeNull();
  });

  it('shows and hides the passwords with switches that stay out of the tab order', async () => {
    const t = make_env();
    mount(t.env);
    await screen.findByRole('tab', { name: 'Вход' });
    const toggle = screen.getByRole('button', { name: 'Показать пароль' });
    expect(toggle.tabIndex).toBe(-1);
    expect(input('password').type).toBe('password');
    fireEvent.click(toggle);
    expect(input('password').type).toBe('text');
    expect(screen.getByRole('button', { name: 'Скрыть пароль' })).toBeTruthy();
  });

  it('names the OAuth buttons for the desktop host and disables every button while one runs', async () => {
    let finish: () => void = () => {};
    const driver: OAuthDriver = {
      providers: [
        { id: 'google', name: 'Google' },
        { id: 'yandex', name: 'Yandex' },
      ],
      submit: vi.fn(() => new Promise<void>((resolve) => (finish = resolve))),
    };
    const t = make_env();
    t.env.oauth = driver;
    mount(t.env, true);
    const yandex = await screen.findByRole('button', { name: 'Открыть Яндекс ID в браузере' });
    expect(screen.getByRole('button', { name: 'Открыть Google в браузере' })).toBeTruthy();
    fireEvent.click(yandex);
    await screen.findByRole('button', { name: 'Открываем Яндекс ID…' });
    expect((screen.getByRole('button', { name: 'Войти' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => finish());
    expect((screen.getByRole('button', { name: 'Войти' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('shows the invite check states in place of the form', async () => {
    const t = make_env({ address: '/signup/T', api: { inviteCheck: async () => Promise.reject(new Error('сеть недоступна')) } });
    mount(t.env);
    await screen.findByText(/Не удалось проверить ссылку-приглашение/);
    expect(screen.getByRole('alert').textContent).toBe('сеть недоступна');
    expect(screen.getByRole('button', { name: 'Обновить страницу' })).toBeTruthy();
  });
});
