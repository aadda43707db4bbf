// The BroadcastChannel every tab of the profile shares: relay traffic and change notices.
import type { RealtimeFrame, FramePayload } from './frames';
import type { RelayConn } from './relayModel';

export const TAB_CHANNEL_NAME = 'quen-tab-sync';

export type TabSyncMessage =
  | { type: 'ws-state'; conn: RelayConn; authenticated: boolean; leader: true; socketLoggedIn?: boolean }
  | { type: 'ws-state-request' }
  | { type: 'ws-command'; frameType: string; payload: FramePayload; id: string }
  | { type: 'ws-frame'; frame: RealtimeFrame }
  | { type: 'messages-changed'; peerId: string }
  | { type: 'contacts-changed' }
  | { type: 'idb-changed'; scope: 'contacts' };

/** What a channel needs to be: BroadcastChannel, or a fake in tests. */
export type TabChannelLike = {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void;
  removeEventListener(type: 'message', listener: (event: { data: unknown }) => void): void;
};

let pageChannel: TabChannelLike | null | undefined;

/** The page's one channel; null where the platform has none. */
export function page_tab_channel(): TabChannelLike | null {
  if (pageChannel === undefined) {
    pageChannel =
      typeof BroadcastChannel === 'function' ? (new BroadcastChannel(TAB_CHANNEL_NAME) as unknown as TabChannelLike) : null;
  }
  return pageChannel;
}

/** Replaces the page's channel (tests, and pages that must not share one). */
export function set_page_tab_channel(channel: TabChannelLike | null): void {
  pageChannel = channel;
}

export function broadcast_tab(message: TabSyncMessage, channel: TabChannelLike | null = page_tab_channel()): void {
  if (!channel) return;
  try {
    channel.postMessage(message);
  } catch {
    // A closed channel or an uncloneable payload: other tabs simply miss this notice.
  }
}

export function on_tab_message(
  listener: (message: TabSyncMessage) => void,
  channel: TabChannelLike | null = page_tab_channel(),
): () => void {
  if (!channel) return () => undefined;
  const handle = (event: { data: unknown }) => {
    const data = event.data as { type?: unknown } | null;
    if (!data || typeof data !== 'object' || typeof data.type !== 'string') return;
    listener(data as TabSyncMessage);
  };
  channel.addEventListener('message', handle);
  return () => channel.removeEventListener('message', handle);
}
