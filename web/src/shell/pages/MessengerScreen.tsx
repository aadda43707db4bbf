// The messenger's place in the tree: the application layout.
export { MessengerShell as MessengerScreen } from '../layout/MessengerShell';
