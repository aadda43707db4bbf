// Documentation libraries of documentation topics and vaults.
export { docsFeature } from './feature';
