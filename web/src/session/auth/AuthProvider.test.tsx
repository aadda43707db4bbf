// @vitest-environment jsdom
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SessionResetProvider, useSessionResetRegistry } from '../../shell';
import { AuthCallError } from './authApi';
import type { AuthEnvironment } from './authEnvironment';
import { AuthProvider, useAuth, type AuthContextValue } from './AuthProvider';
import { ann, make_env } from './fakeAuthEnvironment';
import { EMPTY_SIGN_IN_FIELDS, type SignInFields } from './signInForm';

const fields = (typed: Partial<SignInFields>): SignInFields => ({ ...EMPTY_SIGN_IN_FIELDS, ...typed });

type Harness = { current: AuthContextValue };

function mount(env: AuthEnvironment, extra?: () => void) {
  const auth = {} as Harness;
  function Probe() {
    auth.current = useAuth();
    extra?.();
    return null;
  }
  render(
    <SessionResetProvider>
      <AuthProvider environment={env}>
        <Probe />
      </AuthProvider>
    </SessionResetProvider>,
  );
  return auth;
}

const detail = (auth: Harness, key: string) => auth.current.bootItems.find((i) => i.key === key)?.detail;

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('identity boot', () => {
  it('enters with a stored record and token but no secret as "session @" and no keys, keeping the overlay', async () => {
    const t = make_env({ stored: ann, token: 'T' });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.sodiumReady).toBe(true));
    expect(detail(auth, 'vault')).toBe('session @ann');
    expect(detail(auth, 'format')).toBe('magic bytes KVRT');
    expect(auth.current.keys).toBeNull();
    expect(auth.current.identityRow).toEqual(ann);
    expect(auth.current.bootVisible).toBe(true);
    expect(t.env.setActiveUserId).toHaveBeenCalledWith('u-ann');
    expect(t.env.requirements.checkClientRequirements).toHaveBeenCalledTimes(1);
  });

  it('builds the keys when the record holds both, and keys the at-rest cache with them', async () => {
    const t = make_env({ stored: { ...ann, secretKeyEdB64: 'SECRET' }, token: 'T' });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.keys).not.toBeNull());
    expect(detail(auth, 'vault')).toBe('identity @ann');
    expect(t.env.setAtRestKey).toHaveBeenLastCalledWith(auth.current.keys);
  });

  it('drops the token and the secret of keys that do not match, and prefills the e-mail', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const t = make_env({ stored: { ...ann, secretKeyEdB64: 'BAD' }, token: 'T' });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.sodiumReady).toBe(true));
    expect(t.token()).toBeNull();
    expect(t.stored()?.secretKeyEdB64).toBe('');
    expect(auth.current.loginPrefill?.email).toBe('ann@example.com');
    expect(detail(auth, 'vault')).toBe('local keys need refresh — sign in again');
    await act(async () => vi.advanceTimersByTime(950));
    expect(auth.current.bootVisible).toBe(false);
  });

  it('without a record says "no local identity" and hides the overlay after 950 ms', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const t = make_env();
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.sodiumReady).toBe(true));
    expect(detail(auth, 'vault')).toBe('no local identity');
    expect(auth.current.bootVisible).toBe(true);
    await act(async () => vi.advanceTimersByTime(950));
    expect(auth.current.bootVisible).toBe(false);
  });

  it('puts a failure on the message line and on the step it reached', async () => {
    const t = make_env();
    t.env.readIdentity = async () => {
      throw new TypeError('Failed to fetch');
    };
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.bootError).toBe('Нет соединения с сервером'));
    expect(auth.current.bootItems[0]).toMatchObject({ key: 'sodium', state: 'error', detail: 'Нет соединения с сервером' });
    expect(auth.current.sodiumReady).toBe(false);
  });
});

describe('sign-in actions', () => {
  it('signs in with the normalised e-mail and stores the record', async () => {
    const t = make_env();
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.sodiumReady).toBe(true));
    await act(() => auth.current.submitLogin(fields({ loginEmail: ' Ann@Example.com ', loginPassword: 'secret-12' })));
    expect(t.api.login).toHaveBeenCalledWith('ann@example.com', 'secret-12');
    expect(t.token()).toBe('T-new');
    expect(t.stored()).toEqual({ ...ann, publicKeyEdB64: '', secretKeyEdB64: '' });
    expect(detail(auth, 'vault')).toBe('signed in @ann');
    expect(auth.current.bootVisible).toBe(true);
  });

  it.each([
    ['EMAIL_NOT_VERIFIED', 'Почта не подтверждена. Проверьте письмо и перейдите по ссылке.', 'ann@example.com'],
    ['PASSWORD_NOT_SET', 'Для этого аккаунта пароль не задан. Войдите через Google/Яндекс или запросите письмо для установки пароля.', null],
    ['INVALID_CREDENTIALS', 'Неверный email или пароль.', null],
    ['RATE_LIMIT', 'RATE_LIMIT', null],
  ])('a refused login with %s shows its text and hides the overlay', async (code, text, pending) => {
    const t = make_env({ api: { login: vi.fn(async () => Promise.reject(new AuthCallError(code, code, 403))) } });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.sodiumReady).toBe(true));
    await act(() => auth.current.submitLogin(fields({ loginEmail: 'ann@example.com', loginPassword: 'secret-12' })));
    expect(auth.current.bootError).toBe(text);
    expect(auth.current.emailVerificationPendingEmail).toBe(pending);
    expect(auth.current.bootItems[1]).toMatchObject({ state: 'error', detail: text });
    expect(auth.current.bootVisible).toBe(false);
    expect(t.token()).toBeNull();
  });

  it('a failed OAuth attempt shows its text on the message line and the vault item and hides the overlay', async () => {
    const t = make_env();
    t.env.oauth = {
      providers: [{ id: 'google', name: 'Google' }],
      submit: vi.fn(async (_provider, _legal, host) => {
        host.resetBoot();
        host.setMessage('Код подтверждения: 3FA21C');
        throw new AuthCallError('HANDOFF_EXPIRED', 'HANDOFF_EXPIRED', 410);
      }),
    };
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.sodiumReady).toBe(true));
    await act(() => auth.current.submitOAuth('google'));
    expect(auth.current.bootError).toBe('HANDOFF_EXPIRED');
    expect(auth.current.bootItems[1]).toMatchObject({ state: 'error', detail: 'HANDOFF_EXPIRED' });
    expect(auth.current.bootVisible).toBe(false);
    expect(auth.current.oauthBusyProvider).toBeNull();
  });

  it('asks for both fields before calling the service', async () => {
    const t = make_env();
    const auth = mount(t.env);
    await act(() => auth.current.submitLogin(fields({ loginEmail: 'ann@example.com' })));
    expect(auth.current.bootError).toBe('Email и пароль обязательны');
    expect(t.api.login).not.toHaveBeenCalled();
  });

  it('registers with a normalised user name and, without a mail sent, switches to login with the text', async () => {
    const t = make_env({
      api: { register: vi.fn(async () => ({ kind: 'verification' as const, email_verification_required: true, email_sent: false })) },
    });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.sodiumReady).toBe(true));
    const typed = { regEmail: 'Bob@Example.com', regPassword: 'secret-12', regPassword2: 'secret-12', regUsername: 'Ab_c!', regInviteCode: ' CODE ' };
    await act(() => auth.current.submitRegister(fields(typed)));
    expect(t.api.register).toHaveBeenCalledWith({ email: 'bob@example.com', password: 'secret-12', username: 'ab_c', invite_code: 'CODE' });
    expect(auth.current.bootError).toBe('Аккаунт создан, но письмо пока не отправлено. Нажмите «Отправить письмо снова».');
    expect(auth.current).toMatchObject({ authTab: 'login', emailVerificationPendingEmail: 'bob@example.com' });
    expect(auth.current.loginPrefill?.email).toBe('bob@example.com');
    expect(detail(auth, 'vault')).toBe('account @ab_c');
    expect(t.env.trackGoal).toHaveBeenCalledWith('signup-success', { method: 'email' });
  });

  it('refuses a 17-character user name without calling the service', async () => {
    const t = make_env();
    const auth = mount(t.env);
    const typed = { regEmail: 'bob@example.com', regPassword: 'secret-12', regPassword2: 'secret-12', regUsername: 'a'.repeat(17), regInviteCode: 'CODE' };
    await act(() => auth.current.submitRegister(fields(typed)));
    expect(auth.current.bootError).toBe('Имя пользователя: a-z 0-9 _ 1–16');
    expect(t.api.register).not.toHaveBeenCalled();
  });

  it('maps registration codes to their texts', async () => {
    const t = make_env({
      api: { register: vi.fn(async () => Promise.reject(new AuthCallError('INVALID_INVITE', 'INVALID_INVITE', 400))) },
    });
    const auth = mount(t.env);
    const typed = { regEmail: 'bob@example.com', regPassword: 'secret-12', regPassword2: 'secret-12', regUsername: 'bob', regInviteCode: 'WRONG' };
    await act(() => auth.current.submitRegister(fields(typed)));
    expect(auth.current.bootError).toBe('Неверный инвайт-код.');
  });

  it('starts the session at once when registration answers with a token, and counts the success', async () => {
    const t = make_env({
      address: '/signup/INV',
      api: { register: vi.fn(async () => ({ kind: 'session' as const, token: 'T-reg', user_id: 'u-bob', username: 'bob' })) },
    });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.authTab).toBe('register'));
    expect(t.address()).toBe('/');
    await act(() =>
      auth.current.submitRegister(fields({ regEmail: 'bob@example.com', regPassword: 'secret-12', regPassword2: 'secret-12', regUsername: 'bob' })),
    );
    expect(t.api.register).toHaveBeenCalledWith(expect.objectContaining({ registration_invite_token: 'INV' }));
    expect(t.token()).toBe('T-reg');
    expect(auth.current.registerSuccessTick).toBe(1);
    expect(auth.current.registrationInviteToken).toBeNull();
  });

  it('marks an invite link that the service refuses as invalid', async () => {
    const t = make_env({ address: '/?invite=old&x=1', api: { inviteCheck: vi.fn(async () => false) } });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.signupInviteCheck).toBe('invalid'));
    expect(t.address()).toBe('/?x=1');
  });

  it('keeps the address and reports the error when the invite check fails', async () => {
    const t = make_env({ address: '/signup/INV', api: { inviteCheck: vi.fn(async () => Promise.reject(new Error('offline'))) } });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.signupInviteCheck).toBe('invite_precheck_failed'));
    expect(auth.current.signupInvitePrecheckError).toBe('offline');
    expect(t.address()).toBe('/signup/INV');
  });

  it.each([
    [null, 'Почта подтверждена. Теперь войдите в аккаунт.'],
    ['EMAIL_VERIFY_TOKEN_USED', 'Ссылка уже использована. Если вход всё ещё заблокирован — запросите новое письмо.'],
    ['EMAIL_VERIFY_TOKEN_EXPIRED', 'Ссылка подтверждения истекла. Запросите письмо повторно.'],
  ])('confirms an e-mail from "/?token=" (failure %s) and removes the token from the address', async (code, text) => {
    const confirm = code
      ? vi.fn(async () => Promise.reject(new AuthCallError(code, code, 409)))
      : vi.fn(async () => ({ already_verified: false }));
    const t = make_env({ address: '/?token=VT', api: { verifyEmailConfirm: confirm } });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.bootError).toBe(text));
    expect(confirm).toHaveBeenCalledWith('VT');
    await waitFor(() => expect(t.address()).toBe('/'));
  });

  it('asks for a reset only with an e-mail and never says whether the account exists', async () => {
    const t = make_env();
    const auth = mount(t.env);
    await act(() => auth.current.requestPasswordReset(fields({})));
    expect(auth.current.bootError).toBe('Сначала укажите email, на который отправить ссылку для сброса.');
    await act(() => auth.current.requestPasswordReset(fields({ regEmail: 'ann@example.com' })));
    expect(t.api.passwordResetRequest).toHaveBeenCalledWith('ann@example.com');
    expect(auth.current.bootError).toBe('Если этот email привязан к аккаунту, письмо для сброса уже отправлено.');
  });

  it('re-sends the verification mail to the pending e-mail', async () => {
    const t = make_env();
    const auth = mount(t.env);
    await act(() => auth.current.resendEmailVerification(fields({})));
    expect(auth.current.bootError).toBe('Укажите email для повторной отправки письма.');
    await act(() => auth.current.resendEmailVerification(fields({ loginEmail: 'ann@example.com' })));
    expect(t.api.verifyEmailRequest).toHaveBeenCalledWith('ann@example.com');
    expect(auth.current.emailVerificationPendingEmail).toBe('ann@example.com');
    expect(auth.current.bootError).toBe('Письмо с подтверждением отправлено. Проверьте входящие и папку «Спам».');
  });
});

describe('rename', () => {
  it('shows "это имя уже занято" for a taken name and leaves the record unchanged', async () => {
    const t = make_env({
      stored: ann,
      token: 'T',
      api: { renameUsername: vi.fn(async () => Promise.reject(new AuthCallError('USERNAME_TAKEN', 'USERNAME_TAKEN', 409))) },
    });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.identityRow).not.toBeNull());
    await act(() => expect(auth.current.handleRenameUsername('bob')).rejects.toThrow());
    expect(auth.current.renameUsernameError).toBe('это имя уже занято');
    expect(t.stored()?.username).toBe('ann');
  });

  it('refuses an invalid name locally and saves a valid one normalised', async () => {
    const t = make_env({ stored: { ...ann, secretKeyEdB64: 'S' }, token: 'T' });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.keys).not.toBeNull());
    await act(() => expect(auth.current.handleRenameUsername('!!!')).rejects.toThrow('INVALID_USERNAME'));
    expect(auth.current.renameUsernameError).toBe('Имя: a-z, 0-9, _, 1–16');
    await act(() => auth.current.handleRenameUsername(' New_Name '));
    expect(t.api.renameUsername).toHaveBeenCalledWith('new_name');
    expect(t.stored()?.username).toBe('new_name');
    expect(auth.current.keys?.username).toBe('new_name');
    expect(auth.current.renameUsernameError).toBe('');
  });
});

describe('session end', () => {
  it('logs out: runs the resets last registered first, drops token and secret, keeps the public record', async () => {
    const order: string[] = [];
    const t = make_env({ stored: { ...ann, secretKeyEdB64: 'S' }, token: 'T' });
    function Registrations() {
      const registry = useSessionResetRegistry();
      useEffect(() => {
        const offs = ['chat', 'vault', 'realtime', 'contacts'].map((name) => registry.register(() => void order.push(name)));
        return () => offs.forEach((off) => off());
      }, [registry]);
    }
    const auth = mount(t.env, Registrations);
    await waitFor(() => expect(auth.current.keys).not.toBeNull());
    await act(() => auth.current.logoutLocal());
    expect(order).toEqual(['contacts', 'realtime', 'vault', 'chat']);
    expect(t.token()).toBeNull();
    expect(t.stored()).toMatchObject({ userId: 'u-ann', email: 'ann@example.com', publicKeyEdB64: 'PUB', secretKeyEdB64: '' });
    expect(auth.current.identityRow).toBeNull();
    expect(auth.current.keys).toBeNull();
    expect(t.env.setActiveUserId).toHaveBeenLastCalledWith(null);
    expect(t.env.removePushRegistrations).toHaveBeenCalledWith('T');
    expect(t.env.setAtRestKey).toHaveBeenLastCalledWith(null);
  });

  it('on a server-side expiry keeps the record for the short re-login form and says why', async () => {
    const t = make_env({ stored: ann, token: 'T' });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.identityRow).not.toBeNull());
    act(() => t.expireSession());
    expect(auth.current.bootError).toBe('Сессия истекла — войдите снова');
    expect(auth.current.authTab).toBe('login');
    expect(auth.current.identityRow).toEqual(ann);
    expect(auth.current.bootVisible).toBe(false);
    expect(t.env.forgetSessionCaches).toHaveBeenCalled();
  });
});

describe('boot overlay control', () => {
  it('holds the overlay while an update deploys and lets force enter end the hold', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const t = make_env({ stored: ann, token: 'T' });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.sodiumReady).toBe(true));
    act(() => t.deploying.set(true));
    act(() => auth.current.hideBoot());
    await act(async () => vi.advanceTimersByTime(1000));
    expect(auth.current.bootVisible).toBe(true);
    act(() => auth.current.forceEnterFromBoot());
    expect(auth.current.bootVisible).toBe(false);
    expect(t.env.boot.setModeFull).toHaveBeenCalled();
    expect(t.env.boot.clearAfterUpdateLoad).toHaveBeenCalled();
  });

  it('enters 6 s after the socket login at the latest', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const t = make_env({ stored: ann, token: 'T' });
    const auth = mount(t.env);
    await waitFor(() => expect(auth.current.sodiumReady).toBe(true));
    act(() => auth.current.setBoot('auth', 'done', 'ok'));
    await act(async () => vi.advanceTimersByTime(5999));
    expect(auth.current.bootVisible).toBe(true);
    await act(async () => vi.advanceTimersByTime(1));
    expect(auth.current.bootVisible).toBe(false);
  });

  it('fails with the provider name when used outside it', () => {
    function Lonely() {
      useAuth();
      return null;
    }
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Lonely />)).toThrow('useAuth outside AuthProvider');
  });
});
