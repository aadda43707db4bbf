// What the chat screens ask of the contacts and the workspaces, as ports (shell/featurePorts.ts).
// The personal pins are the workspaces' port, which other features ask for too.
import type { ComponentType } from 'react';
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
  }
}
