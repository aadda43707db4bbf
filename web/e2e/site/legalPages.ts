// The legal pages of the build by their short paths, each with the title it must carry.
export const LEGAL_PAGES: [string, string][] = [
  ['/terms', 'Пользовательское соглашение - Пелмар'],
  ['/privacy', 'Политика обработки персональных данных - Пелмар'],
  ['/privacy-consent', 'Согласие на обработку персональных данных - Пелмар'],
  ['/offer', 'Публичная оферта - Пелмар'],
  ['/aup', 'Правила допустимого использования - Пелмар'],
  ['/cookies', 'Политика использования файлов cookie - Пелмар'],
];
