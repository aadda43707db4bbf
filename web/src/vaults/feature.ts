// How vaults plug into the app: the vault state at its place in the provider tree, the sidebar's
// vaults section and the lock that closes a vault left open.
import { lazy_slot, type AppFeature } from '../shell';
import { AppVaultProvider } from './AppVaultProvider';

export const vaultsFeature: AppFeature = {
  name: 'vaults',
  providers: { vault: AppVaultProvider },
  slots: {
    sidebarVaults: lazy_slot(() => import('./VaultsSection'), 'VaultsSection'),
    afterLayout: lazy_slot(() => import('./CloseLockedVault'), 'CloseLockedVault'),
  },
};
