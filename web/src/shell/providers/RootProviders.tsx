// The provider tree, outermost first. A provider may use only the providers outside it, so the
// order is part of the contract: authentication needs the theme and the reset registry, contacts
// need authentication, the channel needs contacts, and so on down to calls.
import type { ReactNode } from 'react';
import { SessionResetProvider } from '../SessionResetProvider';
import { ThemeProvider } from '../theme/ThemeProvider';
import { AuthProvider } from './AuthProvider';
import { CallProvider } from './CallProvider';
import { ChatProvider } from './ChatProvider';
import { ContactsProvider } from './ContactsProvider';
import { PinsProvider } from './PinsProvider';
import { PreferencesProvider } from './PreferencesProvider';
import { RealtimeProvider } from './RealtimeProvider';
import { VaultProvider } from './VaultProvider';

export function RootProviders({ children }: { children: ReactNode }) {
  return (
    <ThemeProvider>
      <SessionResetProvider>
        <AuthProvider>
          <ContactsProvider>
            <RealtimeProvider>
              <PinsProvider>
                <PreferencesProvider>
                  <VaultProvider>
                    <ChatProvider>
                      <CallProvider>{children}</CallProvider>
                    </ChatProvider>
                  </VaultProvider>
                </PreferencesProvider>
              </PinsProvider>
            </RealtimeProvider>
          </ContactsProvider>
        </AuthProvider>
      </SessionResetProvider>
    </ThemeProvider>
  );
}

export { RootProviders as root_providers };
