// What the message handlers work through: the messaging core's environment, plus what only the
// real-time side knows (whether this tab owns the socket, the reserved AI reply slots).
import type { MessagingEnv } from '../messagingEnv';

export type IncomingContext = MessagingEnv & {
  isLeader(): boolean;
  /** The time reserved for a bot's reply by its stream, if any. */
  aiReplySlot(replyMessageId: string): number | null;
};
