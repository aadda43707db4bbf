// The app's provider tree, for test pages that mount it with screens of their own: the session,
// the real-time channel and every feature's providers exactly as the app composes them.
export { RootProviders } from '../RootProviders';
