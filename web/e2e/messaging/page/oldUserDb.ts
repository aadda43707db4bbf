// User databases as older clients left them, for the upgrade tests.
import { openDB } from 'idb';

/** Version 3 had no outbox and no ai_messages yet; version 6 had every store but the unread counts. */
export function open_old_user_db(name: string, version: 3 | 6) {
  return openDB(name, version, {
    upgrade(d) {
      d.createObjectStore('meta');
      d.createObjectStore('contacts', { keyPath: 'user_id' }).createIndex('by-username', 'username');
      const messages = d.createObjectStore('messages', { keyPath: 'id' });
      messages.createIndex('by-peer', 'peerId');
      messages.createIndex('by-peer-sort', ['peerId', 'created_at', 'id']);
      d.createObjectStore('link_preview_cache', { keyPath: 'id' });
      d.createObjectStore('image_atr_cache', { keyPath: 'blobId' }).createIndex('by-lru', 'lastAccessAt');
      if (version < 6) return;
      d.createObjectStore('outbox', { keyPath: 'id' }).createIndex('by-peer-sort', ['peerId', 'created_at', 'id']);
      d.createObjectStore('ai_messages', { keyPath: 'key' }).createIndex('by-chat-sort', ['chatId', 'created_at', 'id']);
    },
  });
}
