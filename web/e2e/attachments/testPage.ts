// Builds the attachments test page into a temporary directory and serves it on 127.0.0.1.
import { fileURLToPath } from 'node:url';
import { loadBuildSettings } from '../../buildSettings';
import { serveBuiltPage, type StaticPage } from '../support/staticPage';

export function startAttachmentsPage(): Promise<StaticPage> {
  return serveBuiltPage({
    root: fileURLToPath(new URL('./page', import.meta.url)),
    tmpPrefix: 'zev-attachments-page-',
    define: { __BUILD_SETTINGS__: JSON.stringify(loadBuildSettings()) },
  });
}
