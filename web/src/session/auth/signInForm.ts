// The sign-in and registration fields as the welcome screen holds them. They live in the screen,
// not in the authentication provider: typing redraws the form only, and nothing typed outlives
// the screen (a password is gone once the session starts and the screen unmounts).
import { assertNever } from '../../shell';

export type SignInFields = {
  regEmail: string;
  regPassword: string;
  regPassword2: string;
  regUsername: string;
  regInviteCode: string;
  loginEmail: string;
  loginPassword: string;
};

export type SignInField = keyof SignInFields;

export type SignInFormAction =
  | { type: 'set-field'; field: SignInField; value: string }
  /** The provider asks for the login e-mail (a stored identity, a registration awaiting its mail). */
  | { type: 'prefill-login'; email: string };

export const EMPTY_SIGN_IN_FIELDS: SignInFields = Object.freeze({
  regEmail: '',
  regPassword: '',
  regPassword2: '',
  regUsername: '',
  regInviteCode: '',
  loginEmail: '',
  loginPassword: '',
});

export function sign_in_form_reducer(state: SignInFields, action: SignInFormAction): SignInFields {
  switch (action.type) {
    case 'set-field':
      return state[action.field] === action.value ? state : { ...state, [action.field]: action.value };
    case 'prefill-login':
      return { ...state, loginEmail: action.email, loginPassword: '' };
    default:
      return assertNever(action, state);
  }
}
