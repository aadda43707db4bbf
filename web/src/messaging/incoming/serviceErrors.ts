// The service's errors about what this client sent, once the router has taken the session's own
// (an old version, a rejected token): a direct message to someone who is no contact fails its
// row; everything else but a receipt for a message already read shows on the chat's error line.
import type { ServerPayload } from '../../realtime';
import type { ChatAction } from '../chatTypes';

const MESSAGE_ID_SHAPE = /^[0-9a-fA-F-]{36}$/;

export type ServiceErrorEnv = {
  dispatch(action: ChatAction): void;
  /** Takes a refused direct message out of the outbox and marks it failed (announced and patched). */
  failOutgoingMessage(messageId: string): Promise<void>;
};

export function handle_service_error(env: ServiceErrorEnv, payload: ServerPayload<'sys.error'>): Promise<void> | undefined {
  const code = typeof payload.code === 'string' ? payload.code : null;
  const message = typeof payload.message === 'string' ? payload.message : null;
  const replyTo = typeof payload.replyTo === 'string' && MESSAGE_ID_SHAPE.test(payload.replyTo) ? payload.replyTo : null;

  if (code === 'MSG_NOT_CONTACT' && replyTo) {
    env.dispatch({ type: 'set-error', error: null });
    return env.failOutgoingMessage(replyTo);
  }
  if (code === 'MSG_NOT_FOUND' && message && (message.includes('already read') || message.includes('already delivered'))) return undefined;
  env.dispatch({ type: 'set-error', error: `${code || '?'}: ${message || 'ошибка'}` });
  return undefined;
}
