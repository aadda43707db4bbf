// How the studios plug into the app: the sidebar's studios section, and the watch that lets go
// of a chosen studio when another conversation is opened.
import { lazy_slot, type AppFeature } from '../shell';

export const studioFeature: AppFeature = {
  name: 'studio',
  slots: {
    sidebarStudios: lazy_slot(() => import('./StudiosSection'), 'StudiosSection'),
    afterLayout: lazy_slot(() => import('./StudioSelectionWatch'), 'StudioSelectionWatch'),
  },
};
