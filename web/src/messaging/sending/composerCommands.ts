// A composer text may be a command rather than a message (the slash commands of topics and the
// integration manager's commands). The features that own commands claim the text first; what a
// claimed command did reaches the user the one way every composer outcome does.
import type { ConversationRef } from '../conversation';
import { set_error, type MessagingEnv } from '../messagingEnv';
import { clear_reply, set_input } from './composerDraft';

export type ComposerCommand = {
  /** The composer's text, trimmed. */
  text: string;
  conversation: ConversationRef;
  hasAttachment: boolean;
  hasUser: boolean;
};

export type ComposerCommandResult =
  /** Claimed, with nothing to do or show. */
  | { kind: 'ignored' }
  /** Done; `info` is the result to show in the notice line. */
  | { kind: 'done'; info: string | null }
  | { kind: 'failed'; error: string };

/**
 * True when a command took the text. Success clears the composer and the reply draft and taps;
 * failure keeps the text for correction, vibrates and shows why.
 */
export async function claimed_by_command(env: MessagingEnv, command: ComposerCommand): Promise<boolean> {
  const result = await env.hooks.runComposerCommand(command);
  if (!result) return false;
  switch (result.kind) {
    case 'ignored':
      break;
    case 'done':
      set_input(env, '');
      clear_reply(env);
      env.tap();
      if (result.info) env.dispatch({ type: 'set-error', error: result.info, info: true });
      break;
    case 'failed':
      env.vibrateError();
      set_error(env, result.error);
      break;
  }
  return true;
}
