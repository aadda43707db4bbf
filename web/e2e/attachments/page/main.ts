// A page built only from the messaging modules (attachments and vaults among them), so the
// attachment browser tests need no app shell.
import * as messaging from '../../../src/messaging';

const api = { messaging };
export type AttachmentsTestApi = typeof api;

declare global {
  interface Window {
    zevAttachments: AttachmentsTestApi;
    zevAttachmentsReady: boolean;
  }
}

window.zevAttachments = api;
window.zevAttachmentsReady = true;
