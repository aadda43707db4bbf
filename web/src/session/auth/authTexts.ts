// Every text the sign-in flows show, in one place: the provider sets them on the message line
// and the screens compare against some of them (the success and "check your mail" notices).

export const AUTH_TEXT = {
  loginRequired: 'Email и пароль обязательны',
  emailNotVerified: 'Почта не подтверждена. Проверьте письмо и перейдите по ссылке.',
  passwordNotSet:
    'Для этого аккаунта пароль не задан. Войдите через Google/Яндекс или запросите письмо для установки пароля.',
  invalidEmail: 'Укажите корректный email',
  shortPassword: 'Пароль: минимум 8 символов',
  passwordsDiffer: 'Пароли не совпадают',
  invalidUsername: 'Имя пользователя: a-z 0-9 _ 1–16',
  inviteRequired: 'Нужен инвайт-код или ссылка-приглашение',
  accountCreatedMailSent: 'Аккаунт создан. Подтвердите почту по ссылке из письма, затем войдите.',
  accountCreatedMailNotSent: 'Аккаунт создан, но письмо пока не отправлено. Нажмите «Отправить письмо снова».',
  accountCreated: 'Аккаунт создан.',
  emailVerified: 'Почта подтверждена. Теперь войдите в аккаунт.',
  resendNeedsEmail: 'Укажите email для повторной отправки письма.',
  resendDone: 'Письмо с подтверждением отправлено. Проверьте входящие и папку «Спам».',
  resetNeedsEmail: 'Сначала укажите email, на который отправить ссылку для сброса.',
  resetRequested: 'Если этот email привязан к аккаунту, письмо для сброса уже отправлено.',
  renameInvalid: 'Имя: a-z, 0-9, _, 1–16',
  renameNoSession: 'сессия не готова',
  renameTaken: 'это имя уже занято',
  sessionExpired: 'Сессия истекла — войдите снова',
  bootAborted: 'Не удалось подключиться к серверу',
  bootNetwork: 'Нет соединения с сервером',
} as const;

/** Registration error codes the server sends, in the words the screen shows. */
export const REGISTER_ERROR_TEXT: Readonly<Record<string, string>> = {
  INVITE_REQUIRED: 'Нужен инвайт-код или ссылка-приглашение.',
  REGISTRATION_CLOSED:
    'Регистрация закрыта: на сервере пусты QUEN_INVITE_CODES и недоступен или пуст QUEN_INVITE_FILE.',
  INVALID_INVITE: 'Неверный инвайт-код.',
  INVALID_REGISTRATION_INVITE: 'Ссылка приглашения недействительна или уже использована.',
};

export const RESET_CONFIRM_ERROR_TEXT: Readonly<Record<string, string>> = {
  INVALID_TOKEN: 'Ссылка недействительна или просрочена. Запросите новое письмо.',
  WEAK_PASSWORD: 'Пароль должен быть не короче 8 символов.',
};

export const VERIFY_EMAIL_ERROR_TEXT: Readonly<Record<string, string>> = {
  EMAIL_VERIFY_TOKEN_EXPIRED: 'Ссылка подтверждения истекла. Запросите письмо повторно.',
  EMAIL_VERIFY_TOKEN_USED: 'Ссылка уже использована. Если вход всё ещё заблокирован — запросите новое письмо.',
  EMAIL_VERIFY_TOKEN_INVALID: 'Ссылка подтверждения недействительна.',
};

/** Fallback labels of the sign-in calls; a failed answer without `error` shows "label (status)". */
export const AUTH_CALL_LABEL = {
  inviteCheck: 'проверка ссылки',
  register: 'ошибка регистрации',
  login: 'ошибка входа',
  verifyRequest: 'ошибка отправки письма',
  verifyConfirm: 'ошибка подтверждения',
  resetRequest: 'ошибка запроса',
  resetConfirm: 'ошибка сброса',
  rename: 'смена имени',
} as const;
