// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { notify_new_dm, notify_new_topic_message, type AlertEnv } from '../realtime';
import { incoming_alerts, page_alerts_env, topic_notifies, type AlertsEnv, type TopicNotifyMode } from './incomingAlerts';

function fake_env(overrides: Partial<AlertsEnv> & { shows?: boolean } = {}) {
  const events: string[] = [];
  const env: AlertsEnv = {
    contactName: async (id) => ({ 'u-anna': 'anna' } as Record<string, string>)[id] ?? null,
    ownUserName: () => 'anna',
    isFocused: () => false,
    topicMode: () => 'all',
    notifyDm: async (name, peerId, focused, viewing) => {
      events.push(`dm @${name} of ${peerId} focused=${focused} viewing=${viewing}`);
      return overrides.shows ?? true;
    },
    notifyTopic: async (label, topic, focused, viewing) => {
      events.push(`topic @${label} in ${topic.workspaceId}/${topic.topicId} focused=${focused} viewing=${viewing}`);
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
    ['a contact, notification shown: no second sound', direct, true, ['dm @anna of u-anna focused=false viewing=false']],
    ['a contact, no notification: "messageIn"', direct, false, ['dm @anna of u-anna focused=false viewing=false', 'sound messageIn']],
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
    expect(second.events).toEqual(['dm @anna of u-anna focused=true viewing=true']);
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
    expect(events).toEqual(['topic @участник in w1/t1 focused=false viewing=false', 'sound messageIn']);
  });

  it('stays silent for a topic set to "none"', async () => {
    const { env, events } = fake_env({ topicMode: () => 'none' });
    incoming_alerts(env).topic!(topic);
    await settle();
    expect(events).toEqual([]);
  });
});

type Screen = { focused: boolean; shown: boolean; desktop?: boolean; permission?: boolean };

/** The alerts as the page wires them, down to the host's notification and the sounds. */
function through_host(screen: Screen, mode: TopicNotifyMode = 'all') {
  const events: string[] = [];
  const host: AlertEnv = {
    isDesktop: () => screen.desktop ?? true,
    hasPermission: async () => screen.permission ?? true,
    show: async (title, body) => void events.push(`show ${title}: ${body}`),
    play: (sound) => void events.push(`sound ${sound}`),
  };
  const alerts = incoming_alerts({
    contactName: async (id) => ({ 'u-anna': 'anna', 'u-boris': 'boris' } as Record<string, string>)[id] ?? null,
    ownUserName: () => 'anna',
    isFocused: () => screen.focused,
    topicMode: () => mode,
    notifyDm: (name, peerId, focused, viewing) => notify_new_dm(name, peerId, focused, viewing, host),
    notifyTopic: (label, topic, focused, viewing) => notify_new_topic_message(label, topic, focused, viewing, host),
    play: host.play,
  });
  return { alerts, events };
}

const DM_NOTE = ['sound notification', 'show @anna: Новое сообщение'];
const TOPIC_NOTE = ['sound notification', 'show @boris: Новое сообщение в канале'];
const QUIET = ['sound messageIn'];

describe('when a new message notifies', () => {
  it.each<[string, Screen, string[]]>([
    ['another chat open in a focused window', { focused: true, shown: false }, DM_NOTE],
    ['its chat open, window focused', { focused: true, shown: true }, QUIET],
    ['its chat open, window hidden to the tray', { focused: false, shown: true }, DM_NOTE],
    ['another chat open, window in the background', { focused: false, shown: false }, DM_NOTE],
    ['no permission', { focused: false, shown: false, permission: false }, QUIET],
    ['a browser tab', { focused: false, shown: false, desktop: false }, QUIET],
  ])('a direct message of a contact: %s', async (_name, screen, expected) => {
    const { alerts, events } = through_host(screen);
    alerts.direct({ ...direct, isShown: screen.shown });
    await settle();
    expect(events).toEqual(expected);
  });

  it.each<[TopicNotifyMode, string, Screen, string[]]>([
    ['all', 'hello', { focused: false, shown: false }, TOPIC_NOTE],
    ['all', 'hello', { focused: true, shown: false }, TOPIC_NOTE],
    ['all', 'hello', { focused: false, shown: true }, TOPIC_NOTE],
    ['all', 'hello', { focused: true, shown: true }, QUIET],
    ['all', 'hello', { focused: false, shown: false, permission: false }, QUIET],
    ['all', 'hello', { focused: false, shown: false, desktop: false }, QUIET],
    ['mentions', '@anna, look', { focused: false, shown: false }, TOPIC_NOTE],
    ['mentions', '@anna, look', { focused: true, shown: true }, QUIET],
    ['mentions', 'hello', { focused: false, shown: false }, []],
    ['mentions', 'hello', { focused: true, shown: true }, []],
    ['none', '@anna, look', { focused: false, shown: false }, []],
    ['none', '@anna, look', { focused: true, shown: true }, []],
  ])('a topic message in mode %s saying %j with %j', async (mode, body, screen, expected) => {
    const { alerts, events } = through_host(screen, mode);
    alerts.topic({ ...topic, authorId: 'u-boris', body, isShown: screen.shown });
    await settle();
    expect(events).toEqual(expected);
  });
});

describe("the page's topic modes", () => {
  // The workspaces' port answers at the moment a message arrives: a mode changed a moment ago holds.
  it('are asked anew for every message', () => {
    const modes: Record<string, TopicNotifyMode> = { t1: 'none' };
    const env = page_alerts_env(() => 'anna', (_workspaceId, topicId) => modes[topicId] ?? 'all');
    expect(env.topicMode('w', 't1')).toBe('none');
    modes.t1 = 'mentions';
    expect(env.topicMode('w', 't1')).toBe('mentions');
    expect(env.topicMode('w', 't2')).toBe('all');
  });
});
