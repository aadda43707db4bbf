// The module-wide memo of the last loaded workspace list, so that the sidebar shows it at once
// when it mounts and shows the loading state only before the first load.
import type { Workspace } from './records';

let cached: Workspace[] = [];
let hasLoaded = false;
const appendListeners = new Set<(workspace: Workspace) => void>();

export function read_workspace_list_cache(): { workspaces: Workspace[]; has_loaded: boolean } {
  return { workspaces: cached.slice(), has_loaded: hasLoaded };
}

export function replace_workspace_list_cache(workspaces: readonly Workspace[]): void {
  cached = workspaces.slice();
  hasLoaded = true;
}

/** A workspace the user just created joins the cached list. */
export function append_to_workspace_list_cache(workspace: Workspace): void {
  cached = [...cached.filter((item) => item.id !== workspace.id), workspace];
  for (const listener of [...appendListeners]) listener(workspace);
}

/** Lists on screen hear of a workspace the user created, which the service announces to no one. */
export function on_workspace_appended(listener: (workspace: Workspace) => void): () => void {
  appendListeners.add(listener);
  return () => appendListeners.delete(listener);
}

/** After a failed load and whenever nobody is signed in. */
export function clear_workspace_list_cache(): void {
  cached = [];
  hasLoaded = false;
}
