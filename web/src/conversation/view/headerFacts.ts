// What the header shows of a vault or a topic before and after their records arrive.
import type { TopicViewInfo, VaultView } from '../sources';

/** The vault's name and icon, "…" and the default icon while the vault list does not hold it. */
export function vault_header(vault: VaultView | null): { name: string; iconKey: string } {
  return { name: vault?.name || '…', iconKey: vault?.iconKey ?? 'vault' };
}

/** The topic's name ("…" until its facts are loaded), its workspace's, its icon and privacy. */
export function topic_header(info: TopicViewInfo | null) {
  return {
    name: info?.topicName ?? '…',
    workspaceName: info?.workspaceName ?? '',
    iconKey: info?.iconKey ?? null,
    colorVariant: info?.colorVariant ?? null,
    isPrivate: info?.isPrivate === true,
  };
}
