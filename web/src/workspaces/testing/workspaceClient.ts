// The pieces the workspace page of the end-to-end tests composes by hand in place of the app's
// feature tree: the pins state on its own, and the list sync the workspace feature mounts.
export { PinsStateProvider } from '../pins/PinsProvider';
export { useWorkspaceListSync } from '../useWorkspaceListSync';
