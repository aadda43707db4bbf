// How workspaces plug into the app: the personal pins at their place in the provider tree, and
// the part of the running shell that keeps lists, pins and the remembered topic up to date.
import type { AppFeature } from '../shell';
import { WorkspacesProvider } from './WorkspacesProvider';
import { WorkspaceSync } from './WorkspaceSync';

export const workspacesFeature: AppFeature = {
  name: 'workspaces',
  providers: { pins: WorkspacesProvider },
  slots: { afterLayout: WorkspaceSync },
};
