import { ScreenPlaceholder } from './ScreenPlaceholder';

export function ResetPasswordPage() {
  return <ScreenPlaceholder title="Сброс пароля" screen="reset-password" />;
}
