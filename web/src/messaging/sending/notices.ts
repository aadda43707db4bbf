// The texts a send shows on the conversation's notice line. Several paths show the same words,
// so they live here once.
export const SEND_NOTICE = {
  directQueued: 'Реле недоступно — сообщение сохранено локально и отправится после переподключения',
  outboxFull: 'Очередь отправки переполнена — освободите место или попробуйте позже',
  topicQueued: 'Реле недоступно — сообщение в очереди и отправится после переподключения',
  vaultQueued: 'Сейф недоступен — сообщение в очереди и отправится после переподключения',
  topicVoiceOutboxFull: 'Очередь отправки переполнена',
  topicVoiceQueued: 'Реле недоступно — сообщение в очереди',
  editNotTaken: 'Реле недоступно — попробуйте снова после переподключения',
  legacyEditWithoutKeys: 'Legacy E2E edit недоступен без локальных ключей',
  vaultDeleteFailed: 'Не удалось удалить сообщение',
  imageTooLarge: 'Изображение слишком большое',
  fileTooLarge: 'Файл слишком большой',
  voiceTooLarge: 'Голосовое сообщение слишком большое',
} as const;

export const HISTORY_NOTICE = {
  olderOffline: 'Офлайн: подгрузка истории недоступна',
  olderFailed: 'Не удалось подгрузить старые сообщения',
} as const;
