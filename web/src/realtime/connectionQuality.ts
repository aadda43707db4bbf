// How good the line is, for the connection labels: offline, slow or good.
export type ConnectionQuality = 'offline' | 'slow' | 'good';

export type NetworkInfo = { effectiveType?: string; rtt?: number } | null;

export const SLOW_RTT_MS = 2000;
export const SLOW_NETWORK_RTT_MS = 800;

export function connection_quality(isOpen: boolean, rttMs: number | null, network: NetworkInfo): ConnectionQuality {
  if (!isOpen) return 'offline';
  if (network && (network.effectiveType === 'slow-2g' || network.effectiveType === '2g')) return 'slow';
  if (rttMs !== null && rttMs >= SLOW_RTT_MS) return 'slow';
  if (network && typeof network.rtt === 'number' && network.rtt >= SLOW_NETWORK_RTT_MS) return 'slow';
  return 'good';
}

type NetworkInformationLike = { effectiveType?: string; rtt?: number } & {
  addEventListener?(type: 'change', listener: () => void): void;
  removeEventListener?(type: 'change', listener: () => void): void;
};

export function browser_network_info(): NetworkInformationLike | null {
  const nav = globalThis.navigator as (Navigator & { connection?: NetworkInformationLike }) | undefined;
  return nav?.connection ?? null;
}
