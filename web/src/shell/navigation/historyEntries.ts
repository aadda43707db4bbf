// The history entries of the narrow layout: what the view shows, written into `history.state`
// under one key so that Back and the system gestures can put the view back. Every entry keeps the
// page's URL, so the path router never sees a change.

export const NAV_STATE_KEY = 'quenNav';

export type TopicLabels = {
  workspaceName: string;
  topicName: string;
  topicIconKey: string | null;
  topicColorVariant: string | null;
  topicAiAllowed: boolean;
  topic_type: string;
  board_id: string | null;
  topic_visibility: string;
  can_edit_topic_privacy?: boolean;
};

export type DocPane = 'library' | 'page';

/** What the view shows, as far as history cares. */
export type NavTarget =
  | { kind: 'workspace-topics'; workspaceId: string; workspaceName: string | null }
  | { kind: 'dm'; peerId: string }
  | { kind: 'vault'; vaultId: string; vaultName: string | null }
  | { kind: 'vault-board'; vaultId: string; boardId: string; vaultName: string | null }
  | { kind: 'vault-doc'; vaultId: string; vaultName: string | null }
  | { kind: 'workspace-topic'; workspaceId: string; topicId: string; labels: Partial<TopicLabels> };

/** An entry read back from history; "aiChat" entries are only read, never written. */
export type NavEntry =
  | { kind: 'chat'; peerId: string }
  | { kind: 'aiChat'; chatId: string }
  | { kind: 'vault'; vaultId: string; vaultName: string | null }
  | { kind: 'vaultBoard'; vaultId: string; boardId: string; vaultName: string | null }
  | { kind: 'vaultDoc'; vaultId: string; vaultName: string | null }
  | { kind: 'workspaceTopics'; workspaceId: string; workspaceName: string | null }
  | { kind: 'workspaceTopic'; workspaceId: string; topicId: string; labels: Partial<TopicLabels>; docPane: DocPane | null }
  | { kind: 'settings' };

const TOPIC_DEFAULTS = { topic_type: 'chat', board_id: null, topic_visibility: 'public' } as const;

/** The key that tells one target from another; null for no target. */
export function nav_target_key(target: NavTarget | null): string | null {
  switch (target?.kind) {
    case undefined:
      return null;
    case 'dm':
      return `d:${target.peerId}`;
    case 'vault':
      return `v:${target.vaultId}`;
    case 'vault-board':
      return `vb:${target.vaultId}:${target.boardId}`;
    case 'vault-doc':
      return `vd:${target.vaultId}`;
    case 'workspace-topics':
      return `w:${target.workspaceId}`;
    case 'workspace-topic':
      return `t:${target.workspaceId}:${target.topicId}`;
  }
}

/** The state object pushed for a target. */
export function entry_state_for(target: NavTarget): Record<string, unknown> {
  switch (target.kind) {
    case 'dm':
      return { [NAV_STATE_KEY]: 'chat', peerId: target.peerId };
    case 'vault':
      return { [NAV_STATE_KEY]: 'vault', vaultId: target.vaultId, vaultName: target.vaultName };
    case 'vault-board':
      return { [NAV_STATE_KEY]: 'vaultBoard', vaultId: target.vaultId, boardId: target.boardId, vaultName: target.vaultName };
    case 'vault-doc':
      return { [NAV_STATE_KEY]: 'vaultDoc', vaultId: target.vaultId, vaultName: target.vaultName };
    case 'workspace-topics':
      return { [NAV_STATE_KEY]: 'workspaceTopics', workspaceId: target.workspaceId, workspaceName: target.workspaceName };
    case 'workspace-topic': {
      const { can_edit_topic_privacy, ...labels } = { ...TOPIC_DEFAULTS, ...target.labels };
      return {
        [NAV_STATE_KEY]: 'workspaceTopic',
        workspaceId: target.workspaceId,
        topicId: target.topicId,
        ...labels,
        ...(can_edit_topic_privacy === true ? { can_edit_topic_privacy: true } : {}),
        docPane: 'library',
      };
    }
  }
}

export const SETTINGS_ENTRY_STATE: Readonly<Record<string, unknown>> = Object.freeze({ [NAV_STATE_KEY]: 'settings' });

function record_of(state: unknown): Record<string, unknown> | null {
  return typeof state === 'object' && state !== null && !Array.isArray(state) ? (state as Record<string, unknown>) : null;
}

const text = (value: unknown): value is string => typeof value === 'string';
const name_or_null = (value: unknown): string | null => (typeof value === 'string' ? value : null);

function topic_labels_of(state: Record<string, unknown>): Partial<TopicLabels> {
  const labels: Partial<TopicLabels> = {};
  if (text(state.workspaceName)) labels.workspaceName = state.workspaceName;
  if (text(state.topicName)) labels.topicName = state.topicName;
  if (text(state.topicIconKey)) labels.topicIconKey = state.topicIconKey;
  if (text(state.topicColorVariant)) labels.topicColorVariant = state.topicColorVariant;
  if (typeof state.topicAiAllowed === 'boolean') labels.topicAiAllowed = state.topicAiAllowed;
  if (text(state.topic_type)) labels.topic_type = state.topic_type;
  if (text(state.board_id)) labels.board_id = state.board_id;
  if (text(state.topic_visibility)) labels.topic_visibility = state.topic_visibility;
  if (state.can_edit_topic_privacy === true) labels.can_edit_topic_privacy = true;
  return labels;
}

/**
 * Reads a history state: a navigation entry needs its kind and id fields as texts, anything
 * else (no state, a foreign object, a malformed entry) is the list root (null).
 */
export function read_nav_entry(state: unknown): NavEntry | null {
  const entry = record_of(state);
  if (!entry) return null;
  switch (entry[NAV_STATE_KEY]) {
    case 'chat':
      return text(entry.peerId) ? { kind: 'chat', peerId: entry.peerId } : null;
    case 'aiChat':
      return text(entry.chatId) ? { kind: 'aiChat', chatId: entry.chatId } : null;
    case 'vault':
      return text(entry.vaultId) ? { kind: 'vault', vaultId: entry.vaultId, vaultName: name_or_null(entry.vaultName) } : null;
    case 'vaultBoard':
      return text(entry.vaultId) && text(entry.boardId)
        ? { kind: 'vaultBoard', vaultId: entry.vaultId, boardId: entry.boardId, vaultName: name_or_null(entry.vaultName) }
        : null;
    case 'vaultDoc':
      return text(entry.vaultId) ? { kind: 'vaultDoc', vaultId: entry.vaultId, vaultName: name_or_null(entry.vaultName) } : null;
    case 'workspaceTopics':
      return text(entry.workspaceId)
        ? { kind: 'workspaceTopics', workspaceId: entry.workspaceId, workspaceName: name_or_null(entry.workspaceName) }
        : null;
    case 'workspaceTopic':
      return text(entry.workspaceId) && text(entry.topicId)
        ? {
            kind: 'workspaceTopic',
            workspaceId: entry.workspaceId,
            topicId: entry.topicId,
            labels: topic_labels_of(entry),
            docPane: entry.docPane === 'page' || entry.docPane === 'library' ? entry.docPane : null,
          }
        : null;
    case 'settings':
      return { kind: 'settings' };
    default:
      return null;
  }
}

export function is_navigation_state(state: unknown): boolean {
  const entry = read_nav_entry(state);
  return entry !== null && entry.kind !== 'settings';
}

export function is_settings_state(state: unknown): boolean {
  return read_nav_entry(state)?.kind === 'settings';
}

/** "history" while the narrow layout stands on an entry of ours: back controls then go back. */
export function navigation_mode(isNarrow: boolean, state: unknown): 'history' | 'dispatch' {
  return isNarrow && read_nav_entry(state) !== null ? 'history' : 'dispatch';
}

/** The target key an entry leads back to (the AI assistant's chat is a direct chat). */
export function nav_entry_key(entry: NavEntry | null, aiBotUserId: string): string | null {
  switch (entry?.kind) {
    case undefined:
    case 'settings':
      return null;
    case 'chat':
      return `d:${entry.peerId}`;
    case 'aiChat':
      return `d:${aiBotUserId}`;
    case 'vault':
      return `v:${entry.vaultId}`;
    case 'vaultBoard':
      return `vb:${entry.vaultId}:${entry.boardId}`;
    case 'vaultDoc':
      return `vd:${entry.vaultId}`;
    case 'workspaceTopics':
      return `w:${entry.workspaceId}`;
    case 'workspaceTopic':
      return `t:${entry.workspaceId}:${entry.topicId}`;
  }
}
