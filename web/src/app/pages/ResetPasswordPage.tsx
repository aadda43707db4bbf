// "/reset-password" as the router loads it: the form, wired to the real password reset call.
// The form's own module, not the sign-in index: the index is on the first screen, this page is not.
import { ResetPasswordForm } from '../../session/auth/ResetPasswordPage';
import { default_auth_api } from '../wiring/authEnvironment';

const api = default_auth_api();

export function ResetPasswordPage() {
  return <ResetPasswordForm confirm={(token, password) => api.passwordResetConfirm(token, password)} />;
}
