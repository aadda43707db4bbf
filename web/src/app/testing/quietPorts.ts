// Ports that do nothing, for tests that compose a few features and mount the provider tree: the
// ports of the features they leave out are quiet instead of missing.
import type { AppFeature, FeaturePorts } from '../../shell';
import { compose_features, type FeatureRegistry } from '../featureRegistry';

const noop = () => undefined;
const nothing = () => null;
const refused = () => Promise.reject(new Error('not in this test'));
const silentAlerts = { direct: noop, topic: noop };
const noContacts = { contacts: [], incomingRequests: [], presence: {}, unreadCounts: {}, sendContactRequest: noop, acceptContactRequest: noop, removeContact: refused };
const noPins = { isPinned: () => false, getPinnedAt: () => null, togglePin: () => Promise.resolve(), pinnedFirst: <T>(items: readonly T[]) => [...items] };
const noWorkspaces = { cachedWorkspaces: () => ({ workspaces: [], hasLoaded: false }), listWorkspaces: () => Promise.resolve([]), listTopics: () => Promise.resolve([]) };

export function quiet_ports(): FeaturePorts {
  return {
    useUnreadCountsRefresh: () => noop,
    useIncomingAlerts: () => silentAlerts,
    refreshTopicList: noop,
    scheduleMarkTopicRead: noop,
    runComposerCommand: () => Promise.resolve(null),
    topicNotifyMode: () => 'all',
    useContactsSource: () => noContacts,
    loadTopicView: refused,
    topicActionsFor: () => {
      throw new Error('no topics in this test');
    },
    searchWorkspaceMessages: refused,
    MembersDialog: nothing,
    TopicPrivacyDialog: nothing,
    loadWorkspaceMembers: () => Promise.resolve([]),
    forwardTargets: noWorkspaces,
    PaymentCard: nothing,
    OrderCard: nothing,
    useTopicSlashHints: () => [],
    usePersonalPins: () => noPins,
    WorkspaceSearchPanel: nothing,
    requestSearchJump: noop,
    useHotWorkspace: () => ({ hotWorkspaceId: null, setHotWorkspaceId: () => Promise.resolve() }),
    MessageText: nothing,
    CardImageViewer: nothing,
    saveFileFromUrl: refused,
  };
}

/** The given features composed, with quiet ports where none of them provides one. */
export function registry_of(features: readonly AppFeature[]): FeatureRegistry {
  const registry = compose_features(features, []);
  return { ...registry, ports: { ...quiet_ports(), ...registry.ports } };
}
