// The open conversation's search, in the rail or under the header: a topic searches its whole
// workspace (a hit in another topic opens that topic), a direct chat or vault its own messages.
import type { RefObject } from 'react';
import { DmSearchPanel } from '../search/DmSearchPanel';
import { WorkspaceSearchPanel } from '../search/WorkspaceSearchPanel';
import type { WorkspaceSearchSelection } from '../search/workspaceSearch';
import type { TopicRef } from '../sources';

type Props = {
  topic: TopicRef | null;
  conversationKey: string;
  isVault: boolean;
  peerLabel: string;
  ownUserId: string;
  /** A topic author's name, when known. */
  authorName: (userId: string) => string | null;
  onJump: (messageId: string) => void;
  onOtherTopicHit: (workspaceId: string, hit: WorkspaceSearchSelection) => void;
  onClose: () => void;
  isRail: boolean;
  inputRef: RefObject<HTMLInputElement>;
};

export function ConversationSearch({ topic, conversationKey, isVault, peerLabel, ownUserId, authorName, onJump, onOtherTopicHit, onClose, isRail, inputRef }: Props) {
  if (!topic) {
    return (
      <DmSearchPanel
        conversationKey={conversationKey}
        isVault={isVault}
        peerLabel={peerLabel}
        ownUserId={ownUserId}
        onSelect={onJump}
        onClose={onClose}
        isRail={isRail}
        inputRef={inputRef}
      />
    );
  }
  const choose = (hit: WorkspaceSearchSelection) => {
    if (hit.topicId === topic.topicId) onJump(hit.messageId);
    else onOtherTopicHit(topic.workspaceId, hit);
  };
  return (
    <WorkspaceSearchPanel
      workspaceId={topic.workspaceId}
      openTopicId={topic.topicId}
      resolveAuthor={authorName}
      onSelect={choose}
      onClose={onClose}
      isRail={isRail}
      inputRef={inputRef}
    />
  );
}
