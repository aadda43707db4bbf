import { describe, expect, it } from 'vitest';
import { incoming_alerts, topic_notifies, type AlertsEnv, type TopicNotifyMode } from './incomingAlerts';

function fake_env(overrides: Partial<AlertsEnv> & { shows?: boolean } = {}) {
  const events: string[] = [];
  const env: AlertsEnv = {
    contactName: async (id) => ({ 'u-anna': 'anna' } as Record<string, string>)[id] ?? null,
    ownUserName: () => 'anna',
    isFocused: () => false,
    topicMode: () => 'all',
    notifyDm: async (name, focused, viewing) => {
      events.push(`dm @${name} focused=${focused} viewing=${viewing}`);
      return overrides.shows ?? true;
    },
    notifyTopic: async (label, focused, viewing) => {
      events.push(`topic @${label} focused=${focused} viewing=${viewing}`);
      return overrides.shows ?? true;
    },
    play: (sound) => void events.push(`sound ${sound}`),
    ...overrides,
  };
  return { env, events };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const direct = { fromId: 'u-anna', isContact: true, isBot: false, isViewing: false, isShown: false };
const topic = { workspaceId: 'w1', topicId: 't1', authorId: 'u-anna', body: 'hi', isShown: false, isViewing: false };

describe('incoming direct messages', () => {
  it.each([
    ['a contact, notification shown: no second sound', direct, true, ['dm @anna focused=false viewing=false']],
    ['a contact, no notification: "messageIn"', direct, false, ['dm @anna focused=false viewing=false', 'sound messageIn']],
    ['a bot reply while its chat is open', { ...direct, fromId: 'bot', isContact: false, isBot: true, isShown: true }, true, ['sound messageIn']],
    ['a bot reply elsewhere: silence', { ...direct, fromId: 'bot', isContact: false, isBot: true }, true, []],
    ['a contact that vanished from the store', { ...direct, fromId: 'u-gone' }, true, ['sound messageIn']],
  ])('%s', async (_name, message, shows, expected) => {
    const { env, events } = fake_env({ shows });
    incoming_alerts(env).direct!(message);
    await settle();
    expect(events).toEqual(expected);
  });

  it('passes the focus and the selection on, and survives a failing notifier', async () => {
    const { env, events } = fake_env({ isFocused: () => true, notifyDm: async () => Promise.reject(new Error('bus gone')) });
    incoming_alerts(env).direct!({ ...direct, isShown: true });
    await settle();
    expect(events).toEqual([]);
    const second = fake_env({ isFocused: () => true });
    incoming_alerts(second.env).direct!({ ...direct, isShown: true });
    await settle();
    expect(second.events).toEqual(['dm @anna focused=true viewing=true']);
  });
});

describe('incoming topic messages', () => {
  it.each<[string, TopicNotifyMode, string, boolean]>([
    ['all', 'all', 'hello', true],
    ['none', 'none', '@anna hello', false],
    ['mentions, named', 'mentions', 'ping @Anna, please', true],
    ['mentions, a longer name only', 'mentions', 'ping @annabel', false],
    ['mentions, inside a word', 'mentions', 'mail x@anna', false],
    ['mentions, followed by an underscore', 'mentions', '@anna_b', false],
  ])('mode %s', (_name, mode, body, expected) => {
    expect(topic_notifies(mode, 'anna', body)).toBe(expected);
  });

  it('never matches an empty user name', () => {
    expect(topic_notifies('mentions', '', '@ hello')).toBe(false);
  });

  it('names an author who is not a contact "участник"', async () => {
    const { env, events } = fake_env({ shows: false });
    incoming_alerts(env).topic!({ ...topic, authorId: 'u-stranger' });
    await settle();
    expect(events).toEqual(['topic @участник focused=false viewing=false', 'sound messageIn']);
  });

  it('stays silent for a topic set to "none"', async () => {
    const { env, events } = fake_env({ topicMode: () => 'none' });
    incoming_alerts(env).topic!(topic);
    await settle();
    expect(events).toEqual([]);
  });
});
