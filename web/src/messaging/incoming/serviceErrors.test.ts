import { describe, expect, it, vi } from 'vitest';
import type { ChatAction } from '../chatTypes';
import { handle_service_error } from './serviceErrors';

const ID = '0f8fad5b-d9cb-469f-a165-70867728950e';

function harness() {
  const actions: ChatAction[] = [];
  const failed = vi.fn(async () => undefined);
  return { actions, failed, env: { dispatch: (action: ChatAction) => actions.push(action), failOutgoingMessage: failed } };
}

describe('the service errors about what was sent', () => {
  it('fails a refused direct message and clears the error line', async () => {
    const { actions, failed, env } = harness();
    await handle_service_error(env, { code: 'MSG_NOT_CONTACT', message: 'x', replyTo: ID });
    expect(failed).toHaveBeenCalledWith(ID);
    expect(actions).toEqual([{ type: 'set-error', error: null }]);
  });

  it.each([
    ['MSG_NOT_CONTACT with a short id', { code: 'MSG_NOT_CONTACT', message: 'no contact', replyTo: 'abc' }, 'MSG_NOT_CONTACT: no contact'],
    ['not found, other text', { code: 'MSG_NOT_FOUND', message: 'gone' }, 'MSG_NOT_FOUND: gone'],
    ['no code, no message', {}, '?: ошибка'],
  ])('shows %s on the error line', (_name, payload, text) => {
    const { actions, failed, env } = harness();
    handle_service_error(env, payload);
    expect(actions).toEqual([{ type: 'set-error', error: text }]);
    expect(failed).not.toHaveBeenCalled();
  });

  it.each(['already read', 'already delivered'])('is silent for MSG_NOT_FOUND "%s"', (text) => {
    const { actions, env } = harness();
    handle_service_error(env, { code: 'MSG_NOT_FOUND', message: `message ${text}` });
    expect(actions).toEqual([]);
  });
});
