// A page built only from the messaging modules, so browser tests do not depend on the app shell.
import { openDB } from 'idb';
import * as conversation from '../../../src/messaging/conversation';
import * as db from '../../../src/messaging/db';
import * as envelope from '../../../src/messaging/envelope';
import * as store from '../../../src/messaging/messageStore';
import * as sodium from '../../../src/messaging/sodium';
import { open_old_user_db } from './oldUserDb';

const api = { db, conversation, envelope, store, sodium, openDB, open_old_user_db };
export type MessagingTestApi = typeof api;

declare global {
  interface Window {
    zev: MessagingTestApi;
    zevReady: boolean;
  }
}

window.zev = api;
window.zevReady = true;
