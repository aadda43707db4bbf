// The session's provider: the authentication provider of the session module, wired to the app.
export { AppAuthProvider as AuthProvider, useAuth, type AuthContextValue } from '../../session/auth';

export type AuthUser = { id: string; username: string };
