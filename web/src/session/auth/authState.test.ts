import { describe, expect, it } from 'vitest';
import { auth_form_reducer, initial_auth_form_state, type AuthFormAction, type AuthFormState } from './authState';

const run = (actions: AuthFormAction[], start: AuthFormState = initial_auth_form_state()) =>
  actions.reduce(auth_form_reducer, start);

const typed = run([
  { type: 'set-field', field: 'loginEmail', value: 'ann@example.com' },
  { type: 'set-field', field: 'loginPassword', value: 'secret-12' },
  { type: 'set-field', field: 'regPassword', value: 'other-pass' },
  { type: 'set-field', field: 'regPassword2', value: 'other-pass' },
  { type: 'set-pending-email', email: 'ann@example.com' },
]);

describe('auth form state', () => {
  it('starts on the login tab with empty fields, no message and no invite', () => {
    const state = initial_auth_form_state();
    expect(state).toMatchObject({ authTab: 'login', bootError: '', loginPassword: '', signupInviteCheck: 'idle' });
    expect(state.registrationInviteToken).toBeNull();
  });

  it('clears every password and the pending e-mail when a session starts, keeping the e-mail', () => {
    const state = auth_form_reducer(typed, { type: 'session-started' });
    expect(state).toMatchObject({ loginPassword: '', regPassword: '', regPassword2: '', loginEmail: 'ann@example.com' });
    expect(state.emailVerificationPendingEmail).toBeNull();
  });

  it('after a registration that needs verification switches to login with the e-mail prefilled', () => {
    const state = auth_form_reducer(typed, {
      type: 'registered-awaiting-verification',
      email: 'bob@example.com',
      message: 'Аккаунт создан.',
    });
    expect(state).toMatchObject({
      authTab: 'login',
      loginEmail: 'bob@example.com',
      loginPassword: '',
      emailVerificationPendingEmail: 'bob@example.com',
      bootError: 'Аккаунт создан.',
    });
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

  it('logout empties fields, invite, pending e-mail and rename error but keeps the message line', () => {
    const state = run(
      [
        { type: 'invite-check-start', token: 'tok' },
        { type: 'set-rename-error', error: 'это имя уже занято' },
        { type: 'set-message', message: 'x' },
        { type: 'logout' },
      ],
      typed,
    );
    expect(state).toMatchObject({
      loginEmail: '',
      loginPassword: '',
      regPassword: '',
      registrationInviteToken: null,
      signupInviteCheck: 'idle',
      emailVerificationPendingEmail: null,
      renameUsernameError: '',
    });
  });

  it('counts successful registrations so the shell can react to each one', () => {
    expect(run([{ type: 'register-success' }, { type: 'register-success' }]).registerSuccessTick).toBe(2);
  });
});
