// Personal vaults in the sidebar, and the PIN that opens locked ones.
import type { AppFeature } from '../shell';
import { AppVaultProvider } from './AppVaultProvider';
import { CloseLockedVault } from './CloseLockedVault';
import { VaultsSection } from './VaultsSection';

export { VaultPinField, pin_digits } from './VaultPinField';

export const vaultsFeature: AppFeature = {
  name: 'vaults',
  providers: { vault: AppVaultProvider },
  slots: { sidebarVaults: VaultsSection, afterLayout: CloseLockedVault },
};
