// Sources for pages and tests that draw the chat screens alone: what they give, and for the rest
// a world with no pins, vaults or workspaces, where whatever reaches the service is refused.
import type { ConversationSources } from '../sources';

const refused = () => Promise.reject(new Error('not on this page'));
const nothing = () => null;

export function fixture_sources(given: Pick<ConversationSources, 'session' | 'contacts'> & Partial<ConversationSources>): ConversationSources {
  return {
    pins: { isPinned: () => false, getPinnedAt: () => null, togglePin: () => undefined },
    vaults: { vaultOf: () => null, rename: refused, setIcon: refused, remove: refused, touchActivity: () => undefined },
    loadTopicView: refused,
    topicActions: {
      notifyModeOf: () => 'all',
      refusalOf: () => null,
      onNotifyModesChanged: () => () => undefined,
      setNotifyMode: refused,
      setPinned: refused,
      rename: refused,
      remove: refused,
      setAiAllowed: refused,
      setIcon: refused,
      leaveWorkspace: refused,
    },
    searchWorkspaceMessages: refused,
    MembersDialog: nothing,
    TopicPrivacyDialog: nothing,
    loadWorkspaceMembers: () => Promise.resolve([]),
    forwardTargets: { cachedWorkspaces: () => ({ workspaces: [], hasLoaded: true }), listWorkspaces: () => Promise.resolve([]), listTopics: () => Promise.resolve([]) },
    ...given,
  };
}
