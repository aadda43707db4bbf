// How boards plug into the app: the board screen in the content pane (its own chunk, with
// drag and drop, loaded when a board first opens) and, while signed in, the board changes the
// service announces.
import { lazy_slot, type AppFeature } from '../shell';
import './featurePorts';
import { BoardChangesProvider } from './live/BoardChangesProvider';

export const boardsFeature: AppFeature = {
  name: 'boards',
  providers: { boards: BoardChangesProvider },
  slots: { board: lazy_slot(() => import('./view/BoardPane'), 'BoardPane') },
};
