// A page built only from the attachment modules, so their browser tests need no app shell.
import * as attachments from '../../../src/messaging/attachments';
import * as vaults from '../../../src/messaging/vaults';

const api = { attachments, vaults };
export type AttachmentsTestApi = typeof api;

declare global {
  interface Window {
    zevAttachments: AttachmentsTestApi;
    zevAttachmentsReady: boolean;
  }
}

window.zevAttachments = api;
window.zevAttachmentsReady = true;
