// What the chat screens ask of the contacts and the workspaces, as ports (shell/featurePorts.ts).
// The personal pins are the workspaces' port, which other features ask for too.
import type { ComponentType } from 'react';
import type { HintItem } from './composer/mentions';
import type { MessageCardProps } from './display/specialCards';
import type { SearchWorkspaceMessages } from './search/workspaceSearch';
import type { ContactsSource } from './sidebar/sidebarTypes';
import type { ForwardTargets, MembersDialogProps, TopicActions, TopicPrivacyDialogProps, TopicViewInfo } from './sources';

declare module '../shell/featurePorts' {
  interface FeaturePorts {
    /** The contacts, their requests, presence and unread counts, with the calls that change them. */
    useContactsSource(): ContactsSource;
    /** What an open topic's view shows, for the signed-in user; refused when they may not see it. */
    loadTopicView(workspaceId: string, topicId: string, signal: AbortSignal, ownUserId: string | null): Promise<TopicViewInfo>;
    /** The changes a topic's menu makes; `ownUserId` is the member a leave removes. */
    topicActionsFor(ownUserId: string | null): TopicActions;
    searchWorkspaceMessages: SearchWorkspaceMessages;
    MembersDialog: ComponentType<MembersDialogProps>;
    TopicPrivacyDialog: ComponentType<TopicPrivacyDialogProps>;
    loadWorkspaceMembers(workspaceId: string, signal: AbortSignal): Promise<ReadonlyArray<{ userId: string; username: string }>>;
    forwardTargets: ForwardTargets;
    /** The card of a payment inside a message (its receipt part only in a workspace topic). */
    PaymentCard: ComponentType<MessageCardProps>;
    /** The card of a shop order inside a workspace topic's message. */
    OrderCard: ComponentType<MessageCardProps>;
    /** The slash-command hints for the composer of the topic on screen; `role` is the user's in its workspace. */
    useTopicSlashHints(
      topic: { workspaceId: string; topicId: string } | null,
      role: string | null,
      composer: { text: string; isEditing: boolean; hasAttachment: boolean },
    ): readonly HintItem[];
  }
}
