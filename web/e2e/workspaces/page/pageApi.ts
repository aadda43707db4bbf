// What the workspaces test page offers the test, as `window.wsPage`.
import type { PreferencesContextValue } from '../../../src/settings';
import type * as workspaces from '../../../src/workspaces';

export type PageSnapshot = {
  authenticated: boolean;
  workspaces: workspaces.Workspace[];
  workspacesError: string;
  /** The open workspace's topics in display order. */
  topics: workspaces.Topic[];
  pinnedTopicIds: string[];
  topicsError: string;
  pins: workspaces.Pin[];
  preferences: PreferencesContextValue['preferences'];
  /** Types of the frames routed so far. */
  frames: string[];
};

export type PageApi = {
  ready: boolean;
  state: PageSnapshot;
  api: typeof workspaces;
  openWorkspace(id: string | null): void;
  setTopicPinned(topicId: string, pinned: boolean): Promise<void>;
  togglePin(type: workspaces.PinEntityType, id: string): Promise<void>;
  setHotWorkspaceId(id: string | null): Promise<void>;
  /** A REST call as any script in the page could make it, past the client's own checks. */
  raw(method: string, path: string, body?: unknown): Promise<{ status: number; body: Record<string, unknown> | null }>;
};

declare global {
  interface Window {
    wsPage: PageApi;
  }
}
