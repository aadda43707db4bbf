// "/reset-password" as the router loads it: the form, wired to the real password reset call.
import { ResetPasswordForm } from '../../session/auth';
import { default_auth_api } from '../wiring/authEnvironment';

const api = default_auth_api();

export function ResetPasswordPage() {
  return <ResetPasswordForm confirm={(token, password) => api.passwordResetConfirm(token, password)} />;
}
