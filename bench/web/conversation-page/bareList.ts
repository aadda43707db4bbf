// The floor: the same rows read with a bare cursor walk and drawn as plain text in a plain
// reversed column, newest first, older pages added as the column's top comes into view.
import * as db from '../../../web/src/messaging/db';
import { parse_envelope } from '../../../web/src/messaging/envelope';
import type { LocalMessageRow } from '../../../web/src/messaging/types';

const PAGE = 50;

type Cursor = { created_at: number; id: string } | null;

async function page_before(userId: string, peerId: string, before: Cursor): Promise<LocalMessageRow[]> {
  const bare = await db.open_user_db_for(userId);
  const upper = before ? [peerId, before.created_at, before.id] : [peerId, Number.MAX_SAFE_INTEGER, '\uffff'];
  const range = IDBKeyRange.bound([peerId, 0, ''], upper, false, before !== null);
  let cursor = await bare.transaction('messages').store.index('by-peer-sort').openCursor(range, 'prev');
  const out: LocalMessageRow[] = [];
  while (cursor && out.length < PAGE) {
    out.push(cursor.value);
    cursor = await cursor.continue();
  }
  return out;
}

function text_of(row: LocalMessageRow): string {
  const body = parse_envelope(row.plaintext)?.body;
  return typeof body === 'string' ? body : '';
}

/** Mounts the plain list in `root`; `open()` draws the newest page, then older pages follow the scroll. */
export function mount_bare_list(root: HTMLElement, userId: string, peerId: string): { open(): Promise<void>; list: HTMLElement } {
  const list = document.createElement('div');
  list.className = 'bare-list';
  list.style.cssText = 'display:flex;flex-direction:column-reverse;overflow-y:auto;height:100vh;font:15px/1.4 sans-serif';
  root.replaceChildren(list);
  let oldest: Cursor = null;
  let hasOlder = true;
  let loading = false;

  const append = (rows: LocalMessageRow[]) => {
    const fragment = document.createDocumentFragment();
    for (const row of rows) {
      const item = document.createElement('div');
      item.className = 'bare-list__row';
      item.dataset.messageId = row.id;
      item.style.cssText = 'padding:8px 16px;white-space:pre-wrap';
      item.textContent = text_of(row);
      fragment.append(item);
    }
    list.append(fragment);
    const last = rows[rows.length - 1];
    if (last) oldest = { created_at: last.created_at, id: last.id };
    hasOlder = rows.length === PAGE;
  };
  const more = async () => {
    if (loading || !hasOlder) return;
    loading = true;
    append(await page_before(userId, peerId, oldest));
    loading = false;
  };
  list.addEventListener('scroll', () => {
    if (list.scrollHeight - list.clientHeight + list.scrollTop < 600) void more();
  });
  return { list, open: more };
}
