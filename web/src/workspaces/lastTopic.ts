// The topic last opened in each workspace, so that coming back to a workspace opens it again.
import { read_stored_map, write_stored_map } from './storedMap';

export const LAST_TOPIC_KEY = 'quen_v1_last_topic_by_workspace';

const is_topic_id = (value: unknown): value is string => typeof value === 'string' && value.length > 0;

export function read_last_topic(workspaceId: string): string | null {
  const map = read_stored_map(LAST_TOPIC_KEY, is_topic_id);
  return map[workspaceId] ?? null;
}

export function remember_last_topic(workspaceId: string, topicId: string): void {
  if (!workspaceId || !is_topic_id(topicId)) return;
  const map = read_stored_map(LAST_TOPIC_KEY, is_topic_id);
  if (map[workspaceId] === topicId) return;
  map[workspaceId] = topicId;
  write_stored_map(LAST_TOPIC_KEY, map);
}

/** A deleted topic is no longer one to come back to; another one last opened stays. */
export function forget_last_topic(workspaceId: string, topicId: string): void {
  const map = read_stored_map(LAST_TOPIC_KEY, is_topic_id);
  if (map[workspaceId] !== topicId) return;
  delete map[workspaceId];
  write_stored_map(LAST_TOPIC_KEY, map);
}
