// The texts of the OAuth flows, in one place: the flow sets them on the message line and the
// screens show the hand-off confirmation with them.

export const OAUTH_TEXT = {
  unknownProvider: 'Неизвестный OAuth провайдер.',
  openingInBrowser: 'Открываем вход в браузере. После завершения можно вернуться в приложение.',
  lostSession: 'Потеряна OAuth-сессия. Запустите вход снова.',
  stateMismatch: 'OAuth state mismatch. Запустите вход снова.',
  callbackFailed: 'OAuth callback не удалось обработать.',
  handoffCompleted: 'Вход выполнен. Можно вернуться в приложение.',
  desktopTimedOut: 'Не дождались завершения входа. Проверьте браузер или попробуйте пароль.',
  confirm: 'Подтвердить',
  cancel: 'Отмена',
} as const;

export const CONFIRMATION_CODE_PREFIX = 'Код подтверждения: ';

/** The desktop's message line while it waits for the browser. */
export function confirmation_code_text(code: string): string {
  return `${CONFIRMATION_CODE_PREFIX}${code}`;
}

/** The browser's question before it hands its session to a desktop. */
export function handoff_question_text(code: string): string {
  return `Подтвердите вход в приложение ZEV на компьютере. Подтверждайте, только если приложение сейчас показывает код ${code}.`;
}
