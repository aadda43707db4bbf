// What the message handlers work through: the messaging core's environment, plus what only the
// real-time side knows (whether this tab owns the socket, the reserved AI reply slots) and the
// hooks other features fill in (notifications, topic lists).
import type { MessagingEnv } from '../../messaging';

export type IncomingDirect = { fromId: string; isContact: boolean; isBot: boolean; isViewing: boolean; isShown: boolean };
export type IncomingTopic = { workspaceId: string; topicId: string; authorId: string; body: string; isShown: boolean; isViewing: boolean };

export type IncomingAlerts = {
  /** Sound and system notification of a new direct message; absent: the plain "messageIn" sound. */
  direct?(message: IncomingDirect): void;
  /** The same for a topic message of another author. */
  topic?(message: IncomingTopic): void;
};

export type IncomingContext = MessagingEnv & {
  isLeader(): boolean;
  /** The time reserved for a bot's reply by its stream, if any. */
  aiReplySlot(replyMessageId: string): number | null;
  alerts(): IncomingAlerts;
  /** The topic on screen is read up to here (debounced by the workspace feature). */
  scheduleMarkTopicRead?(workspaceId: string, topicId: string): void;
};
