// Personal vaults in the sidebar, and the PIN that opens locked ones.
export { VaultPinField, pin_digits } from './VaultPinField';
export { vaultsFeature } from './feature';
