// Builds the messaging test page into a temporary directory and serves it on 127.0.0.1.
import { fileURLToPath } from 'node:url';
import { loadBuildSettings } from '../../buildSettings';
// eslint-disable-next-line no-restricted-imports -- the build's own Vite plugin, not a module of the app
import { sodium_wasm_asset } from '../../src/messaging/lib/sodiumWasmAsset';
import { serveBuiltPage, type StaticPage } from '../support/staticPage';

export type TestPage = StaticPage;

export function startTestPage(): Promise<TestPage> {
  // libsodium loads as the production build loads it: the script, then its .wasm file.
  return serveBuiltPage({
    root: fileURLToPath(new URL('./page', import.meta.url)),
    tmpPrefix: 'zev-messaging-page-',
    plugins: [sodium_wasm_asset()],
    // The messaging entry reaches the session's REST core, which reads the build's settings.
    define: { __BUILD_SETTINGS__: JSON.stringify(loadBuildSettings()) },
  });
}
