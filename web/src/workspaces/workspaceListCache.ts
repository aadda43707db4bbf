// The module-wide memo of the last loaded workspace list, so that the sidebar shows it at once
// when it mounts and shows the loading state only before the first load.
//
// A workspace created here is appended at once, but a list answer already on its way may have
// been made before the creation; such an answer must not hide the new workspace. Every append
// gets a number, a load notes the number it started at, and the workspaces appended since then
// are kept when its answer lacks them.
import type { Workspace } from './records';

let cached: Workspace[] = [];
let hasLoaded = false;
let appendCount = 0;
let appended: { at: number; workspace: Workspace }[] = [];
const appendListeners = new Set<(workspace: Workspace) => void>();

export function read_workspace_list_cache(): { workspaces: Workspace[]; has_loaded: boolean } {
  return { workspaces: cached.slice(), has_loaded: hasLoaded };
}

/** Taken before a load starts; the answer is then settled against the appends made after it. */
export function workspace_list_generation(): number {
  return appendCount;
}

/** A loaded list plus the workspaces appended here after `since` that the answer does not carry. */
export function with_appends_since(workspaces: readonly Workspace[], since: number): Workspace[] {
  const later = appended.filter((entry) => entry.at > since && !workspaces.some((item) => item.id === entry.workspace.id));
  return [...workspaces, ...later.map((entry) => entry.workspace)];
}

/** Stores a loaded list, keeping what was appended after the load began; returns what was stored. */
export function replace_workspace_list_cache(workspaces: readonly Workspace[], since = appendCount): Workspace[] {
  cached = with_appends_since(workspaces, since);
  hasLoaded = true;
  return cached.slice();
}

/** A workspace the user just created joins the cached list. */
export function append_to_workspace_list_cache(workspace: Workspace): void {
  appendCount += 1;
  appended = [...appended.filter((entry) => entry.workspace.id !== workspace.id), { at: appendCount, workspace }];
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
  appended = [];
}
