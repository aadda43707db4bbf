// The user's actions on names, with what is refused or skipped before any request: blank names
// create or rename nothing, an unchanged name sends nothing, and the "general" topic is neither
// renamed nor deleted. Screens call these rather than the bare REST calls.
import { general_topic_refusal, name_to_create, name_to_rename } from './names';
import type { Topic, Workspace } from './records';
import { create_topic, delete_topic, update_topic, type ChangedTopic, type NewTopic } from './topicApi';
import { create_workspace, update_workspace, type WorkspacePatch } from './workspaceApi';

/** null when the name is blank. */
export async function create_named_workspace(typedName: string): Promise<Workspace | null> {
  const name = name_to_create(typedName);
  return name === null ? null : create_workspace(name);
}

/** null when nothing was sent. */
export async function rename_workspace(workspace: Pick<Workspace, 'id' | 'name'>, typedName: string): Promise<WorkspacePatch | null> {
  const name = name_to_rename(workspace.name, typedName);
  return name === null ? null : update_workspace(workspace.id, { name });
}

/** null when the name is blank. */
export async function create_named_topic(workspaceId: string, topic: NewTopic): Promise<{ workspace_id: string; topic: Topic } | null> {
  const name = name_to_create(topic.name);
  return name === null ? null : create_topic(workspaceId, { ...topic, name });
}

/** null when nothing was sent; the "general" topic is refused with its text. */
export async function rename_topic(
  workspaceId: string,
  topic: Pick<Topic, 'id' | 'name' | 'topic_type' | 'topic_visibility'>,
  typedName: string,
): Promise<ChangedTopic | null> {
  const refusal = general_topic_refusal(topic, 'rename');
  if (refusal) throw new Error(refusal);
  const name = name_to_rename(topic.name, typedName);
  return name === null ? null : update_topic(workspaceId, topic.id, { name }, topic.topic_visibility);
}

export async function remove_topic(workspaceId: string, topic: Pick<Topic, 'id' | 'name' | 'topic_type'>): Promise<void> {
  const refusal = general_topic_refusal(topic, 'delete');
  if (refusal) throw new Error(refusal);
  await delete_topic(workspaceId, topic.id);
}
