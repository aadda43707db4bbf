// Vaults and the PIN lock of the interface.
export { VaultProvider, useVault, useOptionalVault, default_vault_environment, PIN_FORMAT_TEXT, WRONG_PIN_TEXT } from './VaultProvider';
export type { VaultContextValue, VaultEnvironment } from './VaultProvider';
export { vault_api, read_vault_list, is_valid_pin, PIN_PATTERN } from './vaultApi';
export type { Vault, VaultType, VaultApi } from './vaultApi';
export { UNLOCK_SESSION_KEY } from './unlockSession';
export type { VaultUnlockSession, SessionStore } from './unlockSession';
