// The notification mode of each workspace topic ("all", "mentions", "none"). The server keeps
// it per user; the client mirrors it in memory (from every topic page) and in local storage (so
// that a choice made here holds before the next page arrives). "all" is stored as no key.
import { on_app_event, raise_app_event } from '../../shell';
import type { NotifyMode, Topic, TopicVisibility } from '../records';
import { update_topic } from '../topicApi';
import { read_stored_map, write_stored_map, type StoredMap } from '../storedMap';

export const TOPIC_NOTIFY_PREFS_KEY = 'quen_workspace_topic_notify_v1';
export const TOPIC_NOTIFY_PREFS_EVENT = 'quen-topic-notify-prefs-changed';

/** The server's modes, keyed "<workspace id>:<topic id>". */
const topic_server_notify_modes = new Map<string, NotifyMode>();

export function topic_mode_key(workspaceId: string, topicId: string): string {
  return `${workspaceId}:${topicId}`;
}

const is_quiet_mode = (value: unknown): value is string => value === 'mentions' || value === 'none';

/** The local map: "<workspace id>:<topic id>" to "mentions" or "none". */
export function read_topic_notify_prefs(): StoredMap {
  return read_stored_map(TOPIC_NOTIFY_PREFS_KEY, is_quiet_mode);
}

function write_topic_notify_prefs(map: StoredMap): void {
  write_stored_map(TOPIC_NOTIFY_PREFS_KEY, map);
  raise_app_event(TOPIC_NOTIFY_PREFS_EVENT, null);
}

function set_in(map: StoredMap, key: string, mode: NotifyMode): boolean {
  if (mode === 'all') {
    if (!(key in map)) return false;
    delete map[key];
    return true;
  }
  if (map[key] === mode) return false;
  map[key] = mode;
  return true;
}

function set_server_mode(key: string, mode: NotifyMode): void {
  if (mode === 'all') topic_server_notify_modes.delete(key);
  else topic_server_notify_modes.set(key, mode);
}

/** The mode that decides: the server's, unless it is "all" and the local map says otherwise. */
export function topic_notify_mode(workspaceId: string, topicId: string): NotifyMode {
  const key = topic_mode_key(workspaceId, topicId);
  const server = topic_server_notify_modes.get(key) ?? 'all';
  if (server !== 'all') return server;
  const local = read_topic_notify_prefs()[key];
  return local === 'mentions' || local === 'none' ? local : 'all';
}

/** Writes the local map (and tells every listener). */
export function set_topic_notify_mode(workspaceId: string, topicId: string, mode: NotifyMode): void {
  const map = read_topic_notify_prefs();
  set_in(map, topic_mode_key(workspaceId, topicId), mode);
  write_topic_notify_prefs(map);
}

/** Takes the modes of a topic page into both maps; the local map is written only when it changed. */
export function apply_topic_page_modes(workspaceId: string, topics: readonly Pick<Topic, 'id' | 'notify_mode'>[]): void {
  const map = read_topic_notify_prefs();
  let changed = false;
  for (const topic of topics) {
    const key = topic_mode_key(workspaceId, topic.id);
    set_server_mode(key, topic.notify_mode);
    changed = set_in(map, key, topic.notify_mode) || changed;
  }
  if (changed) write_topic_notify_prefs(map);
}

/**
 * Sends the user's own mode of a topic; only a successful answer changes the stored modes, so a
 * failure (shown by the caller) leaves everything as it was.
 */
export async function change_topic_notify_mode(
  workspaceId: string,
  topicId: string,
  mode: NotifyMode,
  knownVisibility: TopicVisibility = 'public',
): Promise<NotifyMode> {
  await update_topic(workspaceId, topicId, { notify_mode: mode }, knownVisibility);
  const key = topic_mode_key(workspaceId, topicId);
  set_server_mode(key, mode);
  const map = read_topic_notify_prefs();
  set_in(map, key, mode);
  write_topic_notify_prefs(map);
  return mode;
}

export function on_topic_notify_prefs_changed(listener: () => void): () => void {
  return on_app_event(TOPIC_NOTIFY_PREFS_EVENT, () => listener());
}

/** Forgets the in-memory server modes (tests; a new user's pages fill them again). */
export function clear_server_notify_modes(): void {
  topic_server_notify_modes.clear();
}
