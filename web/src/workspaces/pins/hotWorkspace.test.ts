import { describe, expect, it } from 'vitest';
import { hot_workspace_error_text } from './hotWorkspace';

describe('the favourite picker’s failure text', () => {
  it.each([
    [new Error('HOT_WORKSPACE_SAVE_FAILED'), 'choose', 'Не удалось назначить избранное пространство. Попробуйте еще раз.'],
    [new Error('HOT_WORKSPACE_SAVE_FAILED'), 'clear', 'Не удалось сбросить избранное пространство. Попробуйте еще раз.'],
    [new Error(''), 'choose', 'Не удалось назначить избранное пространство. Попробуйте еще раз.'],
    [new Error('Нет доступа.'), 'clear', 'Нет доступа.'],
    [undefined, 'clear', 'Не удалось сбросить избранное пространство. Попробуйте еще раз.'],
  ] as const)('for %o while trying to %s', (error, action, text) => {
    expect(hot_workspace_error_text(error, action)).toBe(text);
  });
});
