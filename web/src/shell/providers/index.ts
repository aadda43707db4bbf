export { RootProviders, root_providers } from './RootProviders';
export { AuthProvider, useAuth, type AuthContextValue, type AuthUser } from './AuthProvider';
export { ContactsProvider, useContacts, type ContactsContextValue } from './ContactsProvider';
export { RealtimeProvider, useRealtime, type RealtimeContextValue } from './RealtimeProvider';
export { PinsProvider, usePins, type PinsContextValue } from './PinsProvider';
export { PreferencesProvider, usePreferences, type PreferencesContextValue } from './PreferencesProvider';
export { VaultProvider, useVault, type VaultContextValue } from './VaultProvider';
export { ChatProvider, useChat, type ChatContextValue } from './ChatProvider';
export { CallProvider, useCall, type CallContextValue } from './CallProvider';
export { WireFrameRouter, wire_frame_router } from './WireFrameRouter';
export {
  DesktopUpdateProvider,
  AndroidUpdateProvider,
  useDesktopUpdate,
  useAndroidUpdate,
  type DesktopUpdateContextValue,
  type AndroidUpdateContextValue,
} from './UpdateProviders';
export { strict_context } from './strictContext';
export { useResetOnLogout } from './useResetOnLogout';
