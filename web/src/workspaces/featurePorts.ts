// What the workspaces ask of the conversation and the settings, and the personal pins they offer
// every feature that lists contacts, workspaces or vaults.
import type { ComponentType, RefObject } from 'react';
import type { PinEntityType } from './pins/pinRecords';

/** The user's personal pins, as every list that shows them uses them. */
export type PersonalPins = {
  isPinned(entity: PinEntityType, id: string): boolean;
  /** null when not pinned. */
  getPinnedAt(entity: PinEntityType, id: string): number | null;
  togglePin(entity: PinEntityType, id: string): Promise<void>;
  /** The items pinned first, earliest pin first, the rest in their order. */
  pinnedFirst<T>(items: readonly T[], entity: PinEntityType, idOf: (item: T) => string): T[];
};

export type WorkspaceSearchPanelProps = {
  workspaceId: string;
  /** The topic on screen, whose hits open in place; null beside the topic list. */
  openTopicId: string | null;
  onSelect: (hit: { topicId: string; messageId: string }) => void;
  onClose: () => void;
  isRail: boolean;
  inputRef: RefObject<HTMLInputElement>;
};

declare module '../shell/featurePorts' {
  interface FeaturePorts {
    usePersonalPins(): PersonalPins;
    /** The search of a workspace's messages, beside its topic list. */
    WorkspaceSearchPanel: ComponentType<WorkspaceSearchPanelProps>;
    /** The topic that opens next jumps once to this message of it. */
    requestSearchJump(workspaceId: string, topicId: string, messageId: string): void;
    /** The favourite workspace of the narrow layout, kept with the user's preferences. */
    useHotWorkspace(): { hotWorkspaceId: string | null; setHotWorkspaceId(id: string | null): Promise<void> };
  }
}
