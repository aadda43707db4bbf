import { ResetPasswordForm } from './ResetPasswordPage';
import { default_auth_api } from './authWiring';

const api = default_auth_api();

/** The "/reset-password" page as the router loads it. */
export function ResetPasswordPage() {
  return <ResetPasswordForm confirm={(token, password) => api.passwordResetConfirm(token, password)} />;
}

export default ResetPasswordPage;
