// Which conversation a shown notification was about, so that a click on it opens that
// conversation. The host's notification service reports a click with the notification's title and
// body only; the latest notification shown with those texts names the conversation. (A Windows
// toast's click only brings the window back.)
import { on_notification_clicked } from '../host';

export type NotificationTarget = { kind: 'dm'; peerId: string } | { kind: 'topic'; workspaceId: string; topicId: string };

type Shown = { title: string; body: string; target: NotificationTarget };

/** Notifications no one clicks are forgotten after this many newer ones. */
const REMEMBERED = 50;

const shown: Shown[] = [];

export function remember_notification(note: { title: string; body: string }, target: NotificationTarget): void {
  shown.push({ title: note.title, body: note.body, target });
  if (shown.length > REMEMBERED) shown.splice(0, shown.length - REMEMBERED);
}

/** The conversation of the latest notification shown with these texts, if one was. */
export function notification_target(title: string, body: string): NotificationTarget | null {
  for (let index = shown.length - 1; index >= 0; index -= 1) {
    if (shown[index].title === title && shown[index].body === body) return shown[index].target;
  }
  return null;
}

export type ClickSource = (handler: (shown: { title: string; body: string }) => void) => Promise<() => void>;

/**
 * Calls `open` with the conversation of each clicked notification, until the returned call.
 * Outside the desktop host there are no clicks to hear.
 */
export function on_notification_opened(open: (target: NotificationTarget) => void, clicks: ClickSource = on_notification_clicked): () => void {
  let stop: (() => void) | null = null;
  let isStopped = false;
  clicks(({ title, body }) => {
    const target = notification_target(title, body);
    if (target) open(target);
  }).then(
    (unlisten) => {
      if (isStopped) unlisten();
      else stop = unlisten;
    },
    () => undefined,
  );
  return () => {
    isStopped = true;
    stop?.();
  };
}

export function forget_notifications(): void {
  shown.length = 0;
}
