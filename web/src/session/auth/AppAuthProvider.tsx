import { useState, type ReactNode } from 'react';
import { AuthProvider } from './AuthProvider';
import { default_auth_environment } from './authWiring';

/** The provider as the app's tree uses it: wired to the real session, databases and shell. */
export function AppAuthProvider({ children }: { children: ReactNode }) {
  const [environment] = useState(default_auth_environment);
  return <AuthProvider environment={environment}>{children}</AuthProvider>;
}
