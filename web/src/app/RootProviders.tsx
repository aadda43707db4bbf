// The provider tree, outermost first. A provider may use only the providers outside it, so the
// order is part of the contract: authentication needs the theme and the reset registry, the
// channel needs authentication, contacts need the channel, and so on down to calls. Feature providers
// stand at their named places (shell/appFeature.ts); an empty place adds nothing.
import { useState, type ReactNode } from 'react';
import { ChatProvider } from '../messaging';
import { AuthProvider } from '../session/auth';
import { SessionResetProvider, ThemeProvider } from '../shell';
import { FeaturePlace as Place, RegistryPorts } from './featureRegistry';
import { default_auth_environment } from './wiring/authEnvironment';
import { useAppChatServices } from './wiring/chatServices';
import { AppRealtimeProvider } from './wiring/realtimeWiring';

/** The authentication provider wired to the real session, databases and shell. */
function AppAuthProvider({ children }: { children: ReactNode }) {
  const [environment] = useState(default_auth_environment);
  return <AuthProvider environment={environment}>{children}</AuthProvider>;
}

export function RootProviders({ children }: { children: ReactNode }) {
  return (
    <RegistryPorts>
      <ThemeProvider>
        <SessionResetProvider>
          <AppAuthProvider>
            <AppRealtimeProvider>
              <Place place="contacts">
                <Place place="pins">
                  <Place place="preferences">
                    <Place place="vault">
                      <ChatProvider useServices={useAppChatServices}>
                        <Place place="topics">
                          <Place place="boards">
                            <Place place="call">
                              <Place place="docs">{children}</Place>
                            </Place>
                          </Place>
                        </Place>
                      </ChatProvider>
                    </Place>
                  </Place>
                </Place>
              </Place>
            </AppRealtimeProvider>
          </AppAuthProvider>
        </SessionResetProvider>
      </ThemeProvider>
    </RegistryPorts>
  );
}

/** The update checks stand outside the tree, so they run whether or not anyone is signed in. */
export function UpdateProviders({ children }: { children: ReactNode }) {
  return (
    <Place place="desktopUpdate">
      <Place place="androidUpdate">{children}</Place>
    </Place>
  );
}

export { RootProviders as root_providers };
