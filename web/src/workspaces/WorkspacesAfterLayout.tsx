// What the workspaces feature draws after the signed-in layout: the narrow layout's favourite
// picker.
import type { ShellSlotProps } from '../shell';
import { FavouritePicker } from './sidebar/FavouritePicker';

export function WorkspacesAfterLayout(props: ShellSlotProps) {
  return <FavouritePicker {...props} />;
}
