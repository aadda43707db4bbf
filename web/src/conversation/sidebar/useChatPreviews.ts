// The newest local message of every contact's chat, for the chats section's rows and order.
// All are read when the contact list changes; one is read again when its chat changes.
import { useEffect, useState } from 'react';
import { latest_visible_message, on_app_event, on_tab_message } from '../core';
import type { SidebarContact, SidebarPreview } from './sidebarTypes';

async function read_preview(peerId: string): Promise<SidebarPreview | null> {
  const row = await latest_visible_message(peerId);
  return row ? { plaintext: row.plaintext, created_at: row.created_at, from_id: row.from_id } : null;
}

export function useChatPreviews(contacts: readonly SidebarContact[]): ReadonlyMap<string, SidebarPreview> {
  const [previews, setPreviews] = useState<ReadonlyMap<string, SidebarPreview>>(() => new Map());
  const ids = contacts.map((contact) => contact.user_id).join('\n');

  useEffect(() => {
    let isCancelled = false;
    const peers = ids ? ids.split('\n') : [];
    Promise.all(peers.map(async (peerId) => [peerId, await read_preview(peerId).catch(() => null)] as const)).then((entries) => {
      if (isCancelled) return;
      setPreviews(new Map(entries.filter((entry): entry is readonly [string, SidebarPreview] => entry[1] !== null)));
    });
    const refresh = (peerId: string) => {
      if (!peers.includes(peerId)) return;
      read_preview(peerId)
        .catch(() => null)
        .then((preview) => {
          if (isCancelled) return;
          setPreviews((current) => {
            const next = new Map(current);
            if (preview) next.set(peerId, preview);
            else next.delete(peerId);
            return next;
          });
        });
    };
    const stopTab = on_tab_message((message) => {
      if (message.type === 'messages-changed') refresh(message.peerId);
    });
    const stopEvent = on_app_event('quen:messages-changed', (detail) => {
      if (detail && typeof detail.peerId === 'string') refresh(detail.peerId);
    });
    return () => {
      isCancelled = true;
      stopTab();
      stopEvent();
    };
  }, [ids]);

  return previews;
}
