// The sign-in side of the authentication provider as one reducer: form fields, the tab, the one
// message line, the invite-link check and the e-mail awaiting verification. Identity and keys
// live beside it in the provider, since they come from storage rather than from user actions.
import type { AuthTab } from './authLinks';

export type SignupInviteCheck = 'idle' | 'checking' | 'invalid' | 'invite_precheck_failed';

export type AuthFields = {
  regEmail: string;
  regPassword: string;
  regPassword2: string;
  regUsername: string;
  regInviteCode: string;
  loginEmail: string;
  loginPassword: string;
};

export type AuthField = keyof AuthFields;

export type AuthFormState = AuthFields & {
  authTab: AuthTab;
  bootError: string;
  registrationInviteToken: string | null;
  signupInviteCheck: SignupInviteCheck;
  signupInvitePrecheckError: string;
  emailVerificationPendingEmail: string | null;
  renameUsernameError: string;
  registerSuccessTick: number;
};

export type AuthFormAction =
  | { type: 'set-field'; field: AuthField; value: string }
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
  | { type: 'session-expired'; message: string }
  | { type: 'set-rename-error'; error: string }
  | { type: 'logout' };

const EMPTY_FIELDS: AuthFields = {
  regEmail: '',
  regPassword: '',
  regPassword2: '',
  regUsername: '',
  regInviteCode: '',
  loginEmail: '',
  loginPassword: '',
};

export function initial_auth_form_state(): AuthFormState {
  return {
    ...EMPTY_FIELDS,
    authTab: 'login',
    bootError: '',
    registrationInviteToken: null,
    signupInviteCheck: 'idle',
    signupInvitePrecheckError: '',
    emailVerificationPendingEmail: null,
    renameUsernameError: '',
    registerSuccessTick: 0,
  };
}

export function auth_form_reducer(state: AuthFormState, action: AuthFormAction): AuthFormState {
  switch (action.type) {
    case 'set-field':
      return state[action.field] === action.value ? state : { ...state, [action.field]: action.value };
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
      return { ...state, loginEmail: action.email };
    case 'session-started':
      // A typed password must not outlive the sign-in: after a server-side expiry the re-login
      // form would otherwise show it again, readable through "Показать пароль".
      return {
        ...state,
        loginPassword: '',
        regPassword: '',
        regPassword2: '',
        emailVerificationPendingEmail: null,
      };
    case 'register-success':
      return { ...state, registerSuccessTick: state.registerSuccessTick + 1 };
    case 'registered-awaiting-verification':
      return {
        ...state,
        emailVerificationPendingEmail: action.email,
        loginEmail: action.email,
        loginPassword: '',
        authTab: 'login',
        bootError: action.message,
      };
    case 'email-verified':
      return { ...state, emailVerificationPendingEmail: null, authTab: 'login', bootError: action.message };
    case 'session-expired':
      return { ...state, authTab: 'login', bootError: action.message };
    case 'set-rename-error':
      return state.renameUsernameError === action.error ? state : { ...state, renameUsernameError: action.error };
    case 'logout':
      return {
        ...state,
        ...EMPTY_FIELDS,
        registrationInviteToken: null,
        signupInviteCheck: 'idle',
        signupInvitePrecheckError: '',
        emailVerificationPendingEmail: null,
        renameUsernameError: '',
      };
    default: {
      const never: never = action;
      return never;
    }
  }
}
