// Which topic the desktop rail opens by itself: once its list has loaded and none of its topics
// is open, the topic last opened in the workspace when it is listed, else the first one listed.
import type { TopicPagesState } from '../topicPages';

type ListState = Pick<TopicPagesState, 'topics' | 'loaded' | 'loading' | 'refreshing'>;

export function automatic_topic(list: ListState, selectedTopicId: string | null, rememberedTopicId: string | null): string | null {
  // An open topic stays open even while the list does not hold it yet: a topic just created is
  // selected before the list has taken it in. A deleted or left topic clears the selection.
  if (selectedTopicId !== null) return null;
  if (!list.loaded || list.loading || list.topics.length === 0) return null;
  const isListed = (id: string) => list.topics.some((topic) => topic.id === id);
  return rememberedTopicId !== null && isListed(rememberedTopicId) ? rememberedTopicId : list.topics[0].id;
}
