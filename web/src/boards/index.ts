// Kanban boards of workspace topics and board vaults.
export { boardsFeature } from './feature';
