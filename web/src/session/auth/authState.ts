// The sign-in side of the authentication provider as one reducer: the tab, the one message line,
// the invite-link check, the e-mail awaiting verification and the login e-mail to prefill. The
// typed fields live in the welcome screen (signInForm.ts); identity and keys live beside this in
// the provider, since they come from storage rather than from user actions.
import { assertNever } from '../../shell';
import type { AuthTab } from './authLinks';

export type SignupInviteCheck = 'idle' | 'checking' | 'invalid' | 'invite_precheck_failed';

/** An e-mail the login form should show; the serial makes the same address apply again. */
export type LoginPrefill = { email: string; serial: number };

export type AuthFormState = {
  authTab: AuthTab;
  bootError: string;
  registrationInviteToken: string | null;
  signupInviteCheck: SignupInviteCheck;
  signupInvitePrecheckError: string;
  emailVerificationPendingEmail: string | null;
  renameUsernameError: string;
  registerSuccessTick: number;
  loginPrefill: LoginPrefill | null;
};

export type AuthFormAction =
  | { type: 'set-tab'; tab: AuthTab }
  | { type: 'set-message'; message: string }
  | { type: 'invite-check-start'; token: string }
  | { type: 'invite-check-valid' }
  | { type: 'invite-check-invalid' }
  | { type: 'invite-check-failed'; error: string }
  | { type: 'forget-invite' }
  | { type: 'set-pending-email'; email: string | null }
  | { type: 'prefill-login-email'; email: string }
  | { type: 'session-started' }
  | { type: 'register-success' }
  | { type: 'registered-awaiting-verification'; email: string; message: string }
  | { type: 'email-verified'; message: string }
  | { type: 'session-expired'; message: string; email: string | null }
  | { type: 'set-rename-error'; error: string }
  | { type: 'logout' };

export function initial_auth_form_state(): AuthFormState {
  return {
    authTab: 'login',
    bootError: '',
    registrationInviteToken: null,
    signupInviteCheck: 'idle',
    signupInvitePrecheckError: '',
    emailVerificationPendingEmail: null,
    renameUsernameError: '',
    registerSuccessTick: 0,
    loginPrefill: null,
  };
}

function prefill(state: AuthFormState, email: string): LoginPrefill {
  return { email, serial: (state.loginPrefill?.serial ?? 0) + 1 };
}

export function auth_form_reducer(state: AuthFormState, action: AuthFormAction): AuthFormState {
  switch (action.type) {
    case 'set-tab':
      return state.authTab === action.tab ? state : { ...state, authTab: action.tab };
    case 'set-message':
      return state.bootError === action.message ? state : { ...state, bootError: action.message };
    case 'invite-check-start':
      return { ...state, registrationInviteToken: action.token, signupInviteCheck: 'checking', signupInvitePrecheckError: '' };
    case 'invite-check-valid':
      return { ...state, signupInviteCheck: 'idle', authTab: 'register' };
    case 'invite-check-invalid':
      return { ...state, signupInviteCheck: 'invalid', registrationInviteToken: null };
    case 'invite-check-failed':
      return { ...state, signupInviteCheck: 'invite_precheck_failed', signupInvitePrecheckError: action.error };
    case 'forget-invite':
      return { ...state, registrationInviteToken: null };
    case 'set-pending-email':
      return { ...state, emailVerificationPendingEmail: action.email };
    case 'prefill-login-email':
      return { ...state, loginPrefill: prefill(state, action.email) };
    case 'session-started':
      return state.emailVerificationPendingEmail === null ? state : { ...state, emailVerificationPendingEmail: null };
    case 'register-success':
      return { ...state, registerSuccessTick: state.registerSuccessTick + 1 };
    case 'registered-awaiting-verification':
      return {
        ...state,
        emailVerificationPendingEmail: action.email,
        loginPrefill: prefill(state, action.email),
        authTab: 'login',
        bootError: action.message,
      };
    case 'email-verified':
      return { ...state, emailVerificationPendingEmail: null, authTab: 'login', bootError: action.message };
    case 'session-expired':
      return {
        ...state,
        authTab: 'login',
        bootError: action.message,
        loginPrefill: action.email ? prefill(state, action.email) : state.loginPrefill,
      };
    case 'set-rename-error':
      return state.renameUsernameError === action.error ? state : { ...state, renameUsernameError: action.error };
    case 'logout':
      return {
        ...state,
        registrationInviteToken: null,
        signupInviteCheck: 'idle',
        signupInvitePrecheckError: '',
        emailVerificationPendingEmail: null,
        renameUsernameError: '',
        loginPrefill: null,
      };
    default:
      return assertNever(action, state);
  }
}
