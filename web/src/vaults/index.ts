// Personal vaults in the sidebar, and the PIN that opens locked ones.
import { lazy_slot, type AppFeature } from '../shell';
import { AppVaultProvider } from './AppVaultProvider';

export { VaultPinField, pin_digits } from './VaultPinField';

export const vaultsFeature: AppFeature = {
  name: 'vaults',
  providers: { vault: AppVaultProvider },
  slots: {
    sidebarVaults: lazy_slot(() => import('./VaultsSection'), 'VaultsSection'),
    afterLayout: lazy_slot(() => import('./CloseLockedVault'), 'CloseLockedVault'),
  },
};
