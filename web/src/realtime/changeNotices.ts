// Notices that stored data changed, heard alike from this tab and from the other tabs of the
// profile: a conversation's messages, the contacts. Whoever shows or counts that data listens.
import { useEffect, useRef } from 'react';
import { on_app_event, raise_app_event } from '../shell';
import { broadcast_tab, on_tab_message, page_tab_channel, type TabChannelLike, type TabSyncMessage } from './tabChannel';

export type ChangeNotice = Extract<TabSyncMessage, { type: 'messages-changed' | 'contacts-changed' | 'idb-changed' }>;

function is_change_notice(message: TabSyncMessage): message is ChangeNotice {
  return message.type === 'messages-changed' || message.type === 'contacts-changed' || message.type === 'idb-changed';
}

/** Tells this tab and the others that a conversation's stored messages changed. */
export function announce_messages_changed(key: string): void {
  broadcast_tab({ type: 'messages-changed', peerId: key });
  raise_app_event('quen:messages-changed', { peerId: key });
}

/** Tells the other tabs that the stored contacts changed; this tab changed them itself. */
export function announce_contacts_changed(): void {
  broadcast_tab({ type: 'contacts-changed' });
  broadcast_tab({ type: 'idb-changed', scope: 'contacts' });
}

/** Hears this tab's message notices and every notice another tab sends, until the returned call. */
export function on_change_notice(listener: (notice: ChangeNotice) => void, channel: TabChannelLike | null = page_tab_channel()): () => void {
  const stopOthers = on_tab_message((message) => {
    if (is_change_notice(message)) listener(message);
  }, channel);
  const stopHere = on_app_event('quen:messages-changed', (detail) => {
    if (typeof detail?.peerId === 'string') listener({ type: 'messages-changed', peerId: detail.peerId });
  });
  return () => {
    stopOthers();
    stopHere();
  };
}

/** `on_change_notice` for the component's lifetime; the listener may change from render to render. */
export function useChangeNotices(listener: (notice: ChangeNotice) => void): void {
  const latest = useRef(listener);
  latest.current = listener;
  useEffect(() => on_change_notice((notice) => latest.current(notice)), []);
}
