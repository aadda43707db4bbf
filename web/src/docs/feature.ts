// How documentation plugs into the app: the library screen in the content pane (its own chunk;
// the editor is a further chunk loaded when a page first opens) and, while signed in, the page
// changes the service announces.
import { lazy_slot, type AppFeature } from '../shell';
import { DocsMetaRelay } from './live/DocsMetaRelay';

export const docsFeature: AppFeature = {
  name: 'documentation',
  providers: { docs: DocsMetaRelay },
  slots: { docs: lazy_slot(() => import('./view/DocsPane'), 'DocsPane') },
};
