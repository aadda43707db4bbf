// Personal vaults in the sidebar, and the PIN that opens locked ones.
export { vaultsFeature } from './feature';
