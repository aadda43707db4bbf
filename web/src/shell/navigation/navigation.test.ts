import { describe, expect, it } from 'vitest';
import { address_without, direct_chat_link_peer, is_in_app_link, is_system_link, parse_deep_link, type LinkContext } from './deepLinks';
import { edge_start_zone, edge_swipe_fires, move_edge_swipe, start_edge_swipe, type EdgeSwipe } from './edgeSwipe';
import { entry_state_for, navigation_mode, read_nav_entry, type NavTarget } from './historyEntries';
import { plan_history_writes, type SyncView } from './historySync';
import { pull_frame, pull_reloads } from './pullToRefresh';

const W = '6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f';
const T = '7a2b3c4d-5e6f-4a1b-9c2d-3e4f5a6b7c8d';
const P = '8b3c4d5e-6f7a-4b2c-ad3e-4f5a6b7c8d9e';
const PEER = '9c4d5e6f-7a8b-4c3d-be4f-5a6b7c8d9e0f';
const BOT = '00000000-0000-4000-8000-000000000002';

describe('history entries', () => {
  it.each<[string, unknown, ReturnType<typeof read_nav_entry>]>([
    ['a chat entry', { quenNav: 'chat', peerId: PEER }, { kind: 'chat', peerId: PEER }],
    ['the AI chat, read only', { quenNav: 'aiChat', chatId: 'x' }, { kind: 'aiChat', chatId: 'x' }],
    ['a vault without its name', { quenNav: 'vault', vaultId: 'v1', vaultName: 7 }, { kind: 'vault', vaultId: 'v1', vaultName: null }],
    ['settings', { quenNav: 'settings' }, { kind: 'settings' }],
    ['an id that is no text', { quenNav: 'chat', peerId: 42 }, null],
    ['a board without its board id', { quenNav: 'vaultBoard', vaultId: 'v1' }, null],
    ['an unknown kind', { quenNav: 'admin', peerId: PEER }, null],
    ['a foreign state', { quenKanbanCard: 'c1' }, null],
    ['no state', null, null],
    ['an array', ['chat'], null],
  ])('%s', (_name, state, expected) => {
    expect(read_nav_entry(state)).toEqual(expected);
  });

  it('writes a topic entry with the defaults, the privacy flag only when true, and the library pane', () => {
    const target: NavTarget = { kind: 'workspace-topic', workspaceId: W, topicId: T, labels: { topicName: 'план', can_edit_topic_privacy: false } };
    expect(entry_state_for(target)).toEqual({
      quenNav: 'workspaceTopic',
      workspaceId: W,
      topicId: T,
      topicName: 'план',
      topic_type: 'chat',
      board_id: null,
      topic_visibility: 'public',
      docPane: 'library',
    });
    const read = read_nav_entry(entry_state_for({ ...target, labels: { can_edit_topic_privacy: true } }));
    expect(read).toMatchObject({ kind: 'workspaceTopic', docPane: 'library', labels: { can_edit_topic_privacy: true, topic_type: 'chat' } });
  });

  it('goes back through history only on the narrow layout, standing on an entry of ours', () => {
    expect(navigation_mode(true, { quenNav: 'chat', peerId: PEER })).toBe('history');
    expect(navigation_mode(true, { quenNav: 'settings' })).toBe('history');
    expect(navigation_mode(false, { quenNav: 'chat', peerId: PEER })).toBe('dispatch');
    expect(navigation_mode(true, { quenStudioOverlay: 'sheet' })).toBe('dispatch');
  });
});

describe('history writes', () => {
  const dm = (peerId: string): NavTarget => ({ kind: 'dm', peerId });
  const topics: NavTarget = { kind: 'workspace-topics', workspaceId: W, workspaceName: 'Команда' };
  const topic: NavTarget = { kind: 'workspace-topic', workspaceId: W, topicId: T, labels: {} };
  const view = (target: NavTarget | null, extra: Partial<SyncView> = {}): SyncView => ({ isSignedIn: true, isNarrow: true, target, settingsOpen: false, ...extra });
  const chatEntry = (peerId: string) => ({ quenNav: 'chat', peerId });

  it.each<[string, SyncView | null, SyncView, unknown, ReturnType<typeof plan_history_writes>]>([
    ['opening a chat pushes its entry', view(null), view(dm(PEER)), null, [{ op: 'push', state: chatEntry(PEER) }]],
    ['switching chats takes the top entry', view(dm(PEER)), view(dm(BOT)), chatEntry(PEER), [{ op: 'replace', state: chatEntry(BOT) }]],
    ['a topic of the topics screen is a step deeper', view(topics), view(topic), entry_state_for(topics), [{ op: 'push', state: entry_state_for(topic) }]],
    ['leaving a screen without Back drops its entry', view(dm(PEER)), view(null), chatEntry(PEER), [{ op: 'replace', state: null }]],
    ['leaving a screen whose entry is gone writes nothing', view(dm(PEER)), view(null), null, []],
    ['a chat opened from settings takes the settings entry', view(null, { settingsOpen: true }), view(dm(PEER)), { quenNav: 'settings' }, [{ op: 'replace', state: chatEntry(PEER) }]],
    ['settings opened push one entry', view(null), view(null, { settingsOpen: true }), null, [{ op: 'push', state: { quenNav: 'settings' } }]],
    ['settings closed by their button drop the entry', view(null, { settingsOpen: true }), view(null), { quenNav: 'settings' }, [{ op: 'replace', state: null }]],
    ['the wide layout writes nothing', view(null, { isNarrow: false }), view(dm(PEER), { isNarrow: false }), null, []],
    ['becoming narrow writes the entry of what is on screen', view(dm(PEER), { isNarrow: false }), view(dm(PEER)), null, [{ op: 'push', state: chatEntry(PEER) }]],
    ['becoming narrow on an entry of ours writes nothing', view(dm(PEER), { isNarrow: false }), view(dm(PEER)), chatEntry(PEER), []],
    ['becoming narrow with settings open', view(null, { isNarrow: false, settingsOpen: true }), view(null, { settingsOpen: true }), null, [{ op: 'push', state: { quenNav: 'settings' } }]],
    ['signing out drops a leftover entry', view(dm(PEER)), view(null, { isSignedIn: false }), chatEntry(PEER), [{ op: 'replace', state: null }]],
    ['signing out leaves foreign state alone', view(null), view(null, { isSignedIn: false }), { quenKanbanCard: 'c' }, []],
  ])('%s', (_name, previous, now, state, expected) => {
    expect(plan_history_writes(previous, now, state, false)).toEqual(expected);
  });

  it('writes nothing for a change that a pop caused', () => {
    expect(plan_history_writes(view(dm(PEER)), view(null), chatEntry(PEER), true)).toEqual([]);
  });
});

describe('deep links', () => {
  const url = (query: string) => new URL(`https://zev.example/${query}`);

  it.each<[string, string, ReturnType<typeof parse_deep_link>]>([
    ['a page', `?openDoc=${W}/${T}/${P}`, { kind: 'doc', workspaceId: W, topicId: T, entityId: P }],
    ['a card, empty parts dropped, any case', `?openCard=/${W.toUpperCase()}//${T}/${P}/`, { kind: 'card', workspaceId: W.toUpperCase(), topicId: T, entityId: P }],
    ['"openDoc" wins over "openCard"', `?openCard=${W}/${T}/${P}&openDoc=${P}/${T}/${W}`, { kind: 'doc', workspaceId: P, topicId: T, entityId: W }],
    ['two parts', `?openDoc=${W}/${T}`, null],
    ['four parts', `?openDoc=${W}/${T}/${P}/${P}`, null],
    ['a version 1 UUID', `?openDoc=${W}/${T}/8b3c4d5e-6f7a-1b2c-ad3e-4f5a6b7c8d9e`, null],
    ['a wrong variant digit', `?openCard=${W}/${T}/8b3c4d5e-6f7a-4b2c-7d3e-4f5a6b7c8d9e`, null],
    ['markup', `?openDoc=${encodeURIComponent(`<img src=x onerror=alert(1)>/${T}/${P}`)}`, null],
    ['none', '?openDmPeer=x', null],
  ])('%s', (_name, query, expected) => {
    expect(parse_deep_link(url(query))).toEqual(expected);
  });

  it.each<[string, string, string | null]>([
    ['a valid peer', `?openDmPeer=${PEER}`, PEER],
    ['a peer that is no UUID version 4', '?openDmPeer=javascript:alert(1)', null],
    ['the assistant for any value', '?openAiChat=yes', BOT],
    ['an invalid peer falls back to the assistant', '?openDmPeer=x&openAiChat=1', BOT],
    ['nothing', '?other=1', null],
  ])('direct chat: %s', (_name, query, expected) => {
    expect(direct_chat_link_peer(url(query), BOT)).toBe(expected);
  });

  it('removes only the named parameters from the address', () => {
    expect(address_without(url(`?a=1&openDmPeer=${PEER}&openAiChat=1#top`), ['openDmPeer', 'openAiChat'])).toBe('/?a=1#top');
  });

  const browser: LinkContext = { pageHref: 'https://zev.example/', isInHost: false, isFirstPartyHost: (host) => host === 'zev.example' };
  const desktop: LinkContext = { pageHref: 'zev://desktop.localhost/', isInHost: true, isFirstPartyHost: (host) => host === 'zev.example' };

  it.each<[string, string, LinkContext, boolean]>([
    ['a relative deep link', `/?openDmPeer=${PEER}`, browser, true],
    ['"/index.html" with a page link', `/index.html?openDoc=${W}/${T}/${P}`, browser, true],
    ['another path', `/terms?openDmPeer=${PEER}`, browser, false],
    ['no deep-link parameter', '/?auth=login', browser, false],
    ['a first-party host from a browser', `https://zev.example/?openAiChat=1`, { ...browser, pageHref: 'http://localhost:5173/' }, false],
    ['a first-party host from the desktop host', `https://zev.example/?openDoc=${W}/${T}/${P}`, desktop, true],
    ['a foreign host from the desktop host', `https://evil.example/?openDmPeer=${PEER}`, desktop, false],
    ['an unparsable text', 'http://[::1', browser, false],
  ])('in-app link: %s', (_name, href, context, expected) => {
    expect(is_in_app_link(href, context)).toBe(expected);
  });

  it.each<[string, boolean]>([
    ['https://example.org/a', true],
    ['HTTP://example.org/', true],
    ['mailto:team@example.org', true],
    ['tel:+100', true],
    ['/terms', false],
    ['javascript:alert(1)', false],
    ['data:text/html,<script>alert(1)</script>', false],
    ['file:///etc/passwd', false],
    [`https://zev.example/?openDoc=${W}/${T}/${P}`, false],
  ])('the system opens %s: %s', (href, expected) => {
    expect(is_system_link(href, desktop)).toBe(expected);
  });
});

describe('edge swipe', () => {
  const run = (width: number, points: [number, number][]) => {
    let swipe: EdgeSwipe | null = start_edge_swipe(points[0][0], points[0][1], width);
    for (const [x, y] of points.slice(1)) {
      if (!swipe) break;
      swipe = move_edge_swipe(swipe, x, y).swipe;
    }
    return edge_swipe_fires(swipe);
  };

  it.each<[number, number]>([
    [390, 70.2],
    [0, 70.2],
    [100, 32],
    [1000, 96],
  ])('the start zone of a %d px window is %d px', (width, zone) => {
    expect(edge_start_zone(width)).toBeCloseTo(zone);
  });

  it.each<[string, number, [number, number][], boolean]>([
    ['20 px in, 50 right and 20 down', 390, [[20, 300], [70, 320]], true],
    ['100 px in on a phone', 390, [[100, 300], [200, 300]], false],
    ['too short', 390, [[20, 300], [55, 300]], false],
    ['mostly vertical at the decision', 390, [[20, 300], [30, 312]], false],
    ['leftwards', 390, [[60, 300], [40, 300]], false],
    ['drifting more than 72 px down', 390, [[10, 300], [30, 305], [90, 380]], false],
    ['turning back left', 390, [[10, 300], [60, 300], [5, 300]], false],
  ])('%s', (_name, width, points, fires) => {
    expect(run(width, points)).toBe(fires);
  });

  it('stops the page scrolling only past 10 px sideways', () => {
    const swipe = start_edge_swipe(10, 100, 390)!;
    expect(move_edge_swipe(swipe, 20, 100).preventScroll).toBe(false);
    expect(move_edge_swipe(swipe, 21, 100).preventScroll).toBe(true);
  });
});

describe('pull to refresh', () => {
  it.each<[number, Partial<ReturnType<typeof pull_frame>>]>([
    [20, { progress: 20 / 180, isLabelShown: false, label: '↓ потяните сильнее — обновление', shift: 6.4 }],
    [100, { isLabelShown: true, shift: 32 }],
    [165, { label: '↓ потяните сильнее — обновление' }],
    [166, { label: '↓ отпустите для обновления' }],
    [400, { progress: 1, shift: 52 }],
  ])('a pull of %d px', (pull, expected) => {
    expect(pull_frame(pull)).toMatchObject(expected);
  });

  it('reloads when the largest pull reached the release distance', () => {
    expect(pull_reloads(Math.max(200, 100))).toBe(true);
    expect(pull_reloads(179)).toBe(false);
  });
});
