// How workspaces plug into the app: the personal pins at their place in the provider tree, the
// sidebar's workspaces section, the narrow layout's bottom bar with its favourite picker, and the
// part of the running shell that keeps lists, pins and the remembered topic up to date.
import type { AppFeature, ShellSlotProps } from '../shell';
import { BottomNav } from './sidebar/BottomNav';
import { FavouritePicker } from './sidebar/FavouritePicker';
import { WorkspacesSection } from './sidebar/WorkspacesSection';
import { WorkspacesProvider } from './WorkspacesProvider';
import { WorkspaceSync } from './WorkspaceSync';

function AfterLayout(props: ShellSlotProps) {
  return (
    <>
      <WorkspaceSync />
      <FavouritePicker {...props} />
    </>
  );
}

export const workspacesFeature: AppFeature = {
  name: 'workspaces',
  providers: { pins: WorkspacesProvider },
  slots: { sidebarWorkspaces: WorkspacesSection, bottomNav: BottomNav, afterLayout: AfterLayout },
};
