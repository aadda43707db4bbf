// What the chat screens read of the session, the contacts, the pins, the vaults and the
// workspaces. In the app the conversation fills it from the core and from the other features'
// ports (sourcesFromPorts.tsx); fixture pages fill it with their own. Every member is required.
import type { ComponentType, ReactNode } from 'react';
import { strict_context } from '../shell';
import type { TopicColorVariant } from '../ui';
import type { AvatarPick } from './core';
import type { SearchWorkspaceMessages } from './search/workspaceSearch';
import type { ContactsSource, PinsSource } from './sidebar/sidebarTypes';

/** The signed-in user and the socket, as far as the chat screens need them. */
export type SessionSource = {
  userId: string;
  username: string;
  /** The socket is open and logged in: link previews load, typing is told. */
  isOnline: boolean;
  sendPresence(status: 'typing' | 'idle'): void;
};

export type TopicNotifyMode = 'all' | 'mentions' | 'none';

/** What the user's role lets the topic's menu and its messages' menus offer. */
export type TopicPermissions = {
  pin: boolean;
  rename: boolean;
  remove: boolean;
  setAi: boolean;
  leave: boolean;
  setIcon: boolean;
  /** The topic record allows the user to change who sees it. */
  editPrivacy: boolean;
  /** Pinning a message for everyone who sees the topic. */
  pinMessages: boolean;
  /** Deleting a message someone else wrote. */
  deleteOthersMessages: boolean;
};

/** A workspace topic as its conversation header, menu and bubbles show it. */
export type TopicViewInfo = {
  workspaceName: string;
  topicName: string;
  isPrivate: boolean;
  /** The user's role in the workspace ("owner", "admin", "member"), null when unknown. */
  role: string | null;
  members: ReadonlyArray<{ userId: string; username: string; role: string; avatar: AvatarPick | null }>;
  /** Whether the topic is pinned for the whole workspace. */
  isPinned?: boolean;
  /** False once the topic is hidden from the AI. */
  aiAllowed?: boolean;
  iconKey?: string | null;
  colorVariant?: TopicColorVariant | null;
  permissions: TopicPermissions;
};

export type TopicRef = { workspaceId: string; topicId: string };

/** The changes a topic's menu makes; each throws with the text to show when it fails. */
export type TopicActions = {
  /** The mode that decides for the topic, the local preference included. */
  notifyModeOf(topic: TopicRef): TopicNotifyMode;
  /** The text that refuses renaming or deleting this topic before asking anything, or null. */
  refusalOf(topicName: string, action: 'rename' | 'delete'): string | null;
  onNotifyModesChanged(listener: () => void): () => void;
  setNotifyMode(topic: TopicRef, mode: TopicNotifyMode, isPrivate: boolean): Promise<void>;
  setPinned(topic: TopicRef, pinned: boolean): Promise<void>;
  /** The new name, or null when the typed one was blank or unchanged. */
  rename(topic: TopicRef, currentName: string, typedName: string, isPrivate: boolean): Promise<string | null>;
  remove(topic: TopicRef, name: string): Promise<void>;
  setAiAllowed(topic: TopicRef, allowed: boolean, isPrivate: boolean): Promise<void>;
  setIcon(topic: TopicRef, iconKey: string | null, colorVariant: TopicColorVariant, isPrivate: boolean): Promise<void>;
  leaveWorkspace(workspaceId: string): Promise<void>;
};

/** A vault as its conversation's header shows it. */
export type VaultView = { name: string; iconKey: string | null };

/** The vault list's record of each vault and its changes; each change throws with the text to show. */
export type VaultsSource = {
  /** Null while the vault list does not hold the vault. */
  vaultOf(vaultId: string): VaultView | null;
  rename(vaultId: string, name: string): Promise<void>;
  setIcon(vaultId: string, iconKey: string | null): Promise<void>;
  remove(vaultId: string): Promise<void>;
  /** The user is working in a vault: its automatic lock starts counting again. */
  touchActivity(): void;
};

/** A workspace or topic a message may be forwarded into. */
export type ForwardPlace = { id: string; name: string };

/** The workspaces and topics a message may be forwarded into; failures carry the text to show. */
export type ForwardTargets = {
  /** What the last list held, at once; `hasLoaded` false while there never was one. */
  cachedWorkspaces(): { workspaces: readonly ForwardPlace[]; hasLoaded: boolean };
  listWorkspaces(): Promise<readonly ForwardPlace[]>;
  listTopics(workspaceId: string): Promise<readonly ForwardPlace[]>;
};

export type TopicPrivacyDialogProps = {
  workspaceId: string;
  topicId: string;
  onClose: () => void;
  /** The saved visibility; the opener shows it and closes the dialog. */
  onSaved: (visibility: 'public' | 'private') => void;
};

export type MembersDialogProps = { workspaceId: string; workspaceRole: string | null; onClose: () => void };

export type ConversationSources = {
  session: SessionSource;
  contacts: ContactsSource;
  pins: PinsSource;
  /** The user's vaults as a vault's conversation shows and changes them. */
  vaults: VaultsSource;
  /** Loads what the open topic's view shows; refused when the user may not see the topic. */
  loadTopicView: (workspaceId: string, topicId: string, signal: AbortSignal) => Promise<TopicViewInfo>;
  topicActions: TopicActions;
  /** The service's search of a workspace's messages; its failures carry the text to show. */
  searchWorkspaceMessages: SearchWorkspaceMessages;
  /** The workspace's member dialog, opened from a topic's menu. */
  MembersDialog: ComponentType<MembersDialogProps>;
  /** Who sees a topic, opened from its menu. */
  TopicPrivacyDialog: ComponentType<TopicPrivacyDialogProps>;
  /** The workspace's members, for names the search shows when no resolver is at hand. */
  loadWorkspaceMembers: (workspaceId: string, signal: AbortSignal) => Promise<ReadonlyArray<{ userId: string; username: string }>>;
  forwardTargets: ForwardTargets;
};

const [SourcesContext, useSources] = strict_context<ConversationSources>('useConversationSources outside ConversationSourcesProvider');

export function ConversationSourcesProvider({ sources, children }: { sources: ConversationSources; children: ReactNode }) {
  return <SourcesContext.Provider value={sources}>{children}</SourcesContext.Provider>;
}

export function useConversationSources(): ConversationSources {
  return useSources();
}
