// Topic records for tests: every field filled as the reader fills it, the rest overridable.
import { normalize_topic, type Topic } from './records';

export function topic(id: string, created_at = 0, extra: Record<string, unknown> = {}): Topic {
  const record = normalize_topic({ id, name: id, created_at, ...extra });
  if (!record) throw new Error('bad test topic');
  return record;
}
