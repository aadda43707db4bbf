// The image studios: their records and calls, the studio state of the chat provider, and the
// sidebar's studios section.
export { studioFeature } from './feature';
export { useStudioServices, type StudioServices } from './useStudioServices';
export { initial_studio_state, studio_reducer, type StudioAction, type StudioState } from './studioState';
export type { StudioJob } from './studioJobs';
export { normalize_studio, type Studio, type StudioSummary } from './studioRecords';
export { create_studio, delete_studio, list_studios, rename_studio, select_studio } from './studioApi';
export type { StudioCatalog } from './refreshStudios';
