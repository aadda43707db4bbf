import { afterEach, describe, expect, it } from 'vitest';
import { forget_notifications, notification_target, on_notification_opened, remember_notification, type ClickSource, type NotificationTarget } from './notificationClicks';

const anna: NotificationTarget = { kind: 'dm', peerId: 'u-anna' };
const plans: NotificationTarget = { kind: 'topic', workspaceId: 'w1', topicId: 't1' };
const note = (title: string, body = 'Новое сообщение') => ({ title, body });

afterEach(forget_notifications);

function fake_clicks() {
  let handler: ((shown: { title: string; body: string }) => void) | null = null;
  const source: ClickSource = async (listener) => {
    handler = listener;
    return () => {
      handler = null;
    };
  };
  return { source, click: (title: string, body: string) => handler?.({ title, body }), isListening: () => handler !== null };
}

describe('a clicked notification', () => {
  it('names the conversation of the latest notification with its texts', () => {
    remember_notification(note('@anna'), anna);
    remember_notification(note('@boris', 'Новое сообщение в канале'), plans);
    remember_notification(note('@anna'), { kind: 'dm', peerId: 'u-anna-2' });
    expect(notification_target('@anna', 'Новое сообщение')).toEqual({ kind: 'dm', peerId: 'u-anna-2' });
    expect(notification_target('@boris', 'Новое сообщение в канале')).toEqual(plans);
    expect(notification_target('@boris', 'Новое сообщение')).toBeNull();
  });

  it('forgets the oldest once fifty newer ones were shown', () => {
    remember_notification(note('@first'), anna);
    for (let index = 0; index < 50; index += 1) remember_notification(note(`@n${index}`), plans);
    expect(notification_target('@first', 'Новое сообщение')).toBeNull();
    expect(notification_target('@n0', 'Новое сообщение')).toEqual(plans);
  });

  it('opens its conversation, ignores clicks on notifications it never showed, and stops listening', async () => {
    const clicks = fake_clicks();
    const opened: NotificationTarget[] = [];
    const stop = on_notification_opened((target) => opened.push(target), clicks.source);
    await Promise.resolve();
    remember_notification(note('@anna'), anna);
    clicks.click('@anna', 'Новое сообщение');
    clicks.click('<img src=x onerror=alert(1)>', 'Новое сообщение');
    expect(opened).toEqual([anna]);
    stop();
    expect(clicks.isListening()).toBe(false);
  });

  it('stops a listener that arrives after it was already stopped', async () => {
    const clicks = fake_clicks();
    on_notification_opened(() => undefined, clicks.source)();
    await Promise.resolve();
    await Promise.resolve();
    expect(clicks.isListening()).toBe(false);
  });
});
