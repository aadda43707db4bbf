// The two new-message notifications and the choice between them and the plain "messageIn" sound:
// inside the desktop host, with the permission granted, a message that is not on screen in a
// focused window plays "notification" and raises a system notification; otherwise only
// "messageIn" plays. A message thus makes at most one of the two sounds.
import { is_desktop_shell, play_ui_sound, type UiSound } from '../shell';
import { remember_notification, type NotificationTarget } from './notificationClicks';
import { has_notification_permission, show_os_notification } from './notifications';

export const NEW_DM_BODY = 'Новое сообщение';
export const NEW_TOPIC_MESSAGE_BODY = 'Новое сообщение в канале';
/** Names the author of a topic message who is not a contact. */
export const UNKNOWN_AUTHOR_LABEL = 'участник';

export function dm_notification(peerUserName: string): { title: string; body: string } {
  return { title: `@${peerUserName}`, body: NEW_DM_BODY };
}

export function topic_notification(authorLabel: string): { title: string; body: string } {
  return { title: `@${authorLabel || UNKNOWN_AUTHOR_LABEL}`, body: NEW_TOPIC_MESSAGE_BODY };
}

export type AlertEnv = {
  isDesktop(): boolean;
  hasPermission(): Promise<boolean>;
  show(title: string, body: string): Promise<void>;
  play(sound: UiSound): void;
};

const pageEnv: AlertEnv = {
  isDesktop: is_desktop_shell,
  hasPermission: has_notification_permission,
  show: show_os_notification,
  play: play_ui_sound,
};

/**
 * The system notification of a new message: only in the desktop host, never for the conversation
 * on screen in a focused window, and only with the permission; with it, the sound "notification".
 * Resolves with whether the notification was asked for; a failing notification call rejects.
 */
async function notify_new_message(env: AlertEnv, note: { title: string; body: string }, target: NotificationTarget, isFocused: boolean, isViewing: boolean): Promise<boolean> {
  if (!env.isDesktop() || (isViewing && isFocused)) return false;
  if (!(await env.hasPermission())) return false;
  env.play('notification');
  // Remembered first: a click may come before the show call returns.
  remember_notification(note, target);
  await env.show(note.title, note.body);
  return true;
}

export function notify_new_dm(peerUserName: string, peerId: string, isFocused: boolean, isViewing: boolean, env: AlertEnv = pageEnv): Promise<boolean> {
  return notify_new_message(env, dm_notification(peerUserName), { kind: 'dm', peerId }, isFocused, isViewing);
}

export function notify_new_topic_message(
  authorLabel: string,
  topic: { workspaceId: string; topicId: string },
  isFocused: boolean,
  isViewing: boolean,
  env: AlertEnv = pageEnv,
): Promise<boolean> {
  return notify_new_message(env, topic_notification(authorLabel), { kind: 'topic', workspaceId: topic.workspaceId, topicId: topic.topicId }, isFocused, isViewing);
}

/** The incoming message's one sound: "messageIn" exactly when no notification was shown. */
export async function with_message_in_fallback(notified: Promise<boolean>, env: Pick<AlertEnv, 'play'> = pageEnv): Promise<void> {
  if (!(await notified)) env.play('messageIn');
}
