// A page built only from the messaging modules, so browser tests do not depend on the app shell.
import { openDB } from 'idb';
import * as messaging from '../../../src/messaging';
import { open_old_user_db } from './oldUserDb';

const api = { messaging, openDB, open_old_user_db };
export type MessagingTestApi = typeof api;

declare global {
  interface Window {
    zev: MessagingTestApi;
    zevReady: boolean;
  }
}

window.zev = api;
window.zevReady = true;
