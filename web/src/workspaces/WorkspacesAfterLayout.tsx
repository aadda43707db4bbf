// What the workspaces feature draws after the signed-in layout: the sync that keeps lists, pins
// and the remembered topic up to date, and the narrow layout's favourite picker.
import type { ShellSlotProps } from '../shell';
import { FavouritePicker } from './sidebar/FavouritePicker';
import { WorkspaceSync } from './WorkspaceSync';

export function WorkspacesAfterLayout(props: ShellSlotProps) {
  return (
    <>
      <WorkspaceSync />
      <FavouritePicker {...props} />
    </>
  );
}
