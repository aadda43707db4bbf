export { ResetPasswordPage } from '../../session/auth';
