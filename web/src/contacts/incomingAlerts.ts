// Sounds and system notifications of incoming messages, for the message handlers: direct
// messages of contacts and topic messages of others notify (topics by their notification mode);
// the AI bots' replies never do and sound only while their chat is on screen.
import { get_contact, mentions_user, type IncomingAlerts, type IncomingDirect, type IncomingTopic } from '../messaging';
import { UNKNOWN_AUTHOR_LABEL, notify_new_dm, notify_new_topic_message, with_message_in_fallback } from '../realtime';
import { play_ui_sound, type UiSound } from '../shell';

/** Whether a topic's new messages notify: all of them, those that mention the user, none. */
export type TopicNotifyMode = 'all' | 'mentions' | 'none';

export type AlertsEnv = {
  /** The stored contact's user name, or null for someone who is not a contact. */
  contactName(userId: string): Promise<string | null>;
  ownUserName(): string;
  isFocused(): boolean;
  topicMode(workspaceId: string, topicId: string): TopicNotifyMode;
  notifyDm(peerUserName: string, peerId: string, isFocused: boolean, isViewing: boolean): Promise<boolean>;
  notifyTopic(authorLabel: string, topic: { workspaceId: string; topicId: string }, isFocused: boolean, isViewing: boolean): Promise<boolean>;
  play(sound: UiSound): void;
};

/** Whether a topic message of another author notifies at all. */
export function topic_notifies(mode: TopicNotifyMode, ownUserName: string, body: string): boolean {
  if (mode === 'none') return false;
  if (mode === 'all') return true;
  return mentions_user(body, ownUserName);
}

async function alert_direct(env: AlertsEnv, message: IncomingDirect): Promise<void> {
  if (message.isBot) {
    if (message.isShown) env.play('messageIn');
    return;
  }
  const name = message.isContact ? await env.contactName(message.fromId) : null;
  if (name === null) {
    env.play('messageIn');
    return;
  }
  // "On screen" is the selection: a chat hidden to the tray with the window unfocused still notifies.
  await with_message_in_fallback(env.notifyDm(name, message.fromId, env.isFocused(), message.isShown), env);
}

async function alert_topic(env: AlertsEnv, message: IncomingTopic): Promise<void> {
  if (!topic_notifies(env.topicMode(message.workspaceId, message.topicId), env.ownUserName(), message.body)) return;
  const label = (await env.contactName(message.authorId)) ?? UNKNOWN_AUTHOR_LABEL;
  await with_message_in_fallback(env.notifyTopic(label, message, env.isFocused(), message.isShown), env);
}

export function incoming_alerts(env: AlertsEnv): IncomingAlerts {
  // A refused notification ends the attempt; the stored message is untouched either way.
  const report = (error: unknown) => console.warn('message notification failed', error);
  return {
    direct: (message) => void alert_direct(env, message).catch(report),
    topic: (message) => void alert_topic(env, message).catch(report),
  };
}

export function page_alerts_env(ownUserName: () => string, topicMode: AlertsEnv['topicMode']): AlertsEnv {
  return {
    contactName: async (userId) => {
      try {
        return (await get_contact(userId))?.username ?? null;
      } catch {
        return null;
      }
    },
    ownUserName,
    isFocused: () => typeof document !== 'undefined' && document.hasFocus(),
    // Read at the message's arrival: a mode changed a moment ago holds for the next message.
    topicMode,
    notifyDm: notify_new_dm,
    notifyTopic: notify_new_topic_message,
    play: play_ui_sound,
  };
}
