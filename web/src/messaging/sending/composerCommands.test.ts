import { describe, expect, it, vi } from 'vitest';
import { fake_messaging_env } from '../testing/fakeMessagingEnv';
import type { ComposerCommandResult } from './composerCommands';
import { send_chat } from './composerSend';

const TOPIC = { kind: 'workspace-topic', workspaceId: 'w', topicId: 't' } as const;

function env_with(result: ComposerCommandResult | null) {
  const env = fake_messaging_env();
  const run = vi.fn(async () => result);
  env.hooks.runComposerCommand = run;
  env.tap = vi.fn();
  env.vibrateError = vi.fn();
  env.dispatch({ type: 'set-selected-conversation', conversation: TOPIC });
  env.dispatch({ type: 'set-chat-input', value: '  /pay-list  ' });
  return { env, run };
}

describe('a composer text that a command claims', () => {
  it('is handed over trimmed, and on success clears the composer, taps and shows the result as a notice', async () => {
    const { env, run } = env_with({ kind: 'done', info: 'Нет прав на оплату через /pay для этой темы' });
    await send_chat(env);
    expect(run).toHaveBeenCalledWith({ text: '/pay-list', conversation: TOPIC, hasAttachment: false, hasUser: true });
    expect(env.getState().chatInput).toBe('');
    expect(env.getState().lastError).toBe('Нет прав на оплату через /pay для этой темы');
    expect(env.getState().lastErrorIsInfo).toBe(true);
    expect(env.tap).toHaveBeenCalled();
    expect(env.frames).toEqual([]);
  });

  it('keeps the text for correction when the command fails, and shows why as an error', async () => {
    const { env } = env_with({ kind: 'failed', error: 'Нет доступа к /pay в этой теме' });
    await send_chat(env);
    expect(env.getState().chatInput).toBe('  /pay-list  ');
    expect(env.getState().lastError).toBe('Нет доступа к /pay в этой теме');
    expect(env.getState().lastErrorIsInfo).toBe(false);
    expect(env.vibrateError).toHaveBeenCalled();
    expect(env.frames).toEqual([]);
  });

});
