import { describe, expect, it } from 'vitest';
import { auth_form_reducer, initial_auth_form_state, type AuthFormAction, type AuthFormState } from './authState';
import { EMPTY_SIGN_IN_FIELDS, sign_in_form_reducer, type SignInFormAction } from './signInForm';

const run = (actions: AuthFormAction[], start: AuthFormState = initial_auth_form_state()) =>
  actions.reduce(auth_form_reducer, start);

const typedFields = [
  { type: 'set-field', field: 'loginEmail', value: 'ann@example.com' },
  { type: 'set-field', field: 'loginPassword', value: 'secret-12' },
  { type: 'set-field', field: 'regPassword', value: 'other-pass' },
] satisfies SignInFormAction[];

describe('auth form state', () => {
  it('starts on the login tab with no message, no invite and nothing to prefill', () => {
    const state = initial_auth_form_state();
    expect(state).toMatchObject({ authTab: 'login', bootError: '', signupInviteCheck: 'idle', loginPrefill: null });
    expect(state.registrationInviteToken).toBeNull();
  });

  it('clears the pending e-mail when a session starts', () => {
    const state = run([{ type: 'set-pending-email', email: 'ann@example.com' }, { type: 'session-started' }]);
    expect(state.emailVerificationPendingEmail).toBeNull();
  });

  it('after a registration that needs verification switches to login and asks to prefill the e-mail', () => {
    const state = run([
      { type: 'set-tab', tab: 'register' },
      { type: 'registered-awaiting-verification', email: 'bob@example.com', message: 'Аккаунт создан.' },
    ]);
    expect(state).toMatchObject({
      authTab: 'login',
      loginPrefill: { email: 'bob@example.com', serial: 1 },
      emailVerificationPendingEmail: 'bob@example.com',
      bootError: 'Аккаунт создан.',
    });
  });

  it('asks again for the same e-mail with a new serial, so the form applies it again', () => {
    const state = run([
      { type: 'prefill-login-email', email: 'ann@example.com' },
      { type: 'prefill-login-email', email: 'ann@example.com' },
    ]);
    expect(state.loginPrefill).toEqual({ email: 'ann@example.com', serial: 2 });
  });

  it('an expired session switches to login, shows the text and prefills the identity e-mail', () => {
    const state = run([{ type: 'set-tab', tab: 'register' }, { type: 'session-expired', message: 'Сессия истекла', email: 'ann@example.com' }]);
    expect(state).toMatchObject({ authTab: 'login', bootError: 'Сессия истекла', loginPrefill: { email: 'ann@example.com' } });
  });

  it('walks the invite check: checking, then register tab on a valid token', () => {
    const checking = run([{ type: 'invite-check-start', token: 'tok' }]);
    expect(checking).toMatchObject({ signupInviteCheck: 'checking', registrationInviteToken: 'tok' });
    expect(auth_form_reducer(checking, { type: 'invite-check-valid' })).toMatchObject({
      signupInviteCheck: 'idle',
      authTab: 'register',
      registrationInviteToken: 'tok',
    });
    expect(auth_form_reducer(checking, { type: 'invite-check-invalid' })).toMatchObject({
      signupInviteCheck: 'invalid',
      registrationInviteToken: null,
    });
    expect(auth_form_reducer(checking, { type: 'invite-check-failed', error: 'offline' })).toMatchObject({
      signupInviteCheck: 'invite_precheck_failed',
      signupInvitePrecheckError: 'offline',
    });
  });

  it('logout forgets invite, pending e-mail, prefill and rename error but keeps the message line', () => {
    const state = run([
      { type: 'invite-check-start', token: 'tok' },
      { type: 'prefill-login-email', email: 'ann@example.com' },
      { type: 'set-rename-error', error: 'это имя уже занято' },
      { type: 'set-message', message: 'x' },
      { type: 'logout' },
    ]);
    expect(state).toMatchObject({
      registrationInviteToken: null,
      signupInviteCheck: 'idle',
      emailVerificationPendingEmail: null,
      renameUsernameError: '',
      loginPrefill: null,
      bootError: 'x',
    });
  });

  it('counts successful registrations so the shell can react to each one', () => {
    expect(run([{ type: 'register-success' }, { type: 'register-success' }]).registerSuccessTick).toBe(2);
  });
});

describe('sign-in form', () => {
  it('a prefill sets the login e-mail and empties the login password, leaving the rest', () => {
    const typed = typedFields.reduce(sign_in_form_reducer, EMPTY_SIGN_IN_FIELDS);
    const state = sign_in_form_reducer(typed, { type: 'prefill-login', email: 'bob@example.com' });
    expect(state).toEqual({ ...EMPTY_SIGN_IN_FIELDS, loginEmail: 'bob@example.com', regPassword: 'other-pass' });
  });

  it('setting a field to its current value keeps the same state', () => {
    const typed = typedFields.reduce(sign_in_form_reducer, EMPTY_SIGN_IN_FIELDS);
    expect(sign_in_form_reducer(typed, { type: 'set-field', field: 'loginEmail', value: 'ann@example.com' })).toBe(typed);
  });
});
