// How workspaces plug into the app: the personal pins at their place in the provider tree, the
// sidebar's workspaces section, the narrow layout's bottom bar with its favourite picker, and the
// part of the running shell that keeps lists, pins and the remembered topic up to date.
import { lazy_slot, type AppFeature } from '../shell';
import { WorkspacesProvider } from './WorkspacesProvider';

export const workspacesFeature: AppFeature = {
  name: 'workspaces',
  providers: { pins: WorkspacesProvider },
  slots: {
    sidebarWorkspaces: lazy_slot(() => import('./sidebar/WorkspacesSection'), 'WorkspacesSection'),
    bottomNav: lazy_slot(() => import('./sidebar/BottomNav'), 'BottomNav'),
    afterLayout: lazy_slot(() => import('./WorkspacesAfterLayout'), 'WorkspacesAfterLayout'),
  },
};
