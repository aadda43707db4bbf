// The topics of the workspace chosen in the sidebar: beside the conversation on a wide window,
// in place of it on a narrow one. Choosing a chat topic opens it in the conversation view.
import { useChatDispatch, useChatSelector } from '../../messaging';
import type { ShellSlotProps } from '../../shell';
import type { Topic } from '../records';
import { useTopicPages } from '../useTopicPages';
import './TopicRail.css';

function TopicRow({ topic, isSelected, onOpen }: { topic: Topic; isSelected: boolean; onOpen: (topic: Topic) => void }) {
  const isChat = topic.topic_type === 'chat';
  return (
    <li>
      <button
        type="button"
        className={isSelected ? 'topic-row topic-row--selected' : 'topic-row'}
        aria-current={isSelected ? 'true' : undefined}
        disabled={!isChat}
        title={topic.name}
        onClick={() => onOpen(topic)}
      >
        <span className="topic-row__name" dir="auto">
          #{topic.name}
        </span>
        {topic.mention_count > 0 ? <span className="topic-row__badge topic-row__badge--mention">@</span> : null}
        {topic.unread_count > 0 ? <span className="topic-row__badge">{topic.unread_count}</span> : null}
      </button>
    </li>
  );
}

export function TopicRail({ isNarrow, view, navigate, widths }: ShellSlotProps) {
  const workspace = isNarrow ? view.workspaceTopicsView : view.sidebarWorkspace;
  const selection = useChatSelector((state) => state.selectedConversation);
  const dispatch = useChatDispatch();
  const selectedTopicId = selection?.kind === 'workspace-topic' && selection.workspaceId === workspace?.id ? selection.topicId : null;
  const pages = useTopicPages(workspace?.id ?? null, selectedTopicId);
  if (!workspace) return null;
  const open = (topic: Topic) => {
    dispatch({ type: 'set-selected-conversation', conversation: { kind: 'workspace-topic', workspaceId: workspace.id, topicId: topic.id } });
    if (isNarrow) navigate({ type: 'leave-workspace-topics' });
  };
  return (
    <nav className={isNarrow ? 'topic-rail topic-rail--narrow' : 'topic-rail'} style={isNarrow ? undefined : { width: widths.topicRailWidth }} aria-label="Темы">
      <div className="topic-rail__title" title={workspace.name} dir="auto">
        {isNarrow ? (
          <button type="button" className="topic-rail__back" aria-label="Назад" onClick={() => navigate({ type: 'leave-workspace-topics' })}>
            {'<'}
          </button>
        ) : null}
        {workspace.name}
      </div>
      <ul className="topic-rail__list">
        {pages.displayTopics.map((topic) => (
          <TopicRow key={topic.id} topic={topic} isSelected={topic.id === selectedTopicId} onOpen={open} />
        ))}
      </ul>
      {pages.canLoadMore ? (
        <button type="button" className="topic-rail__more" onClick={pages.loadMore}>
          Ещё
        </button>
      ) : null}
    </nav>
  );
}
