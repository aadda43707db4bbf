// A topic chosen from its record: the selection carries the topic's type, so the content pane
// shows a chat, a board or a library without asking again.
import type { ConversationRef } from '../../messaging';
import type { Topic } from '../records';

export function topic_selection(workspaceId: string, topic: Pick<Topic, 'id' | 'topic_type'>): ConversationRef {
  return { kind: 'workspace-topic', workspaceId, topicId: topic.id, topicType: topic.topic_type };
}
