// Builds the messaging test page into a temporary directory and serves it on 127.0.0.1.
import { fileURLToPath } from 'node:url';
import { sodium_wasm_asset } from '../../src/messaging/lib/sodiumWasmAsset';
import { serveBuiltPage, type StaticPage } from '../support/staticPage';

export type TestPage = StaticPage;

export function startTestPage(): Promise<TestPage> {
  // libsodium loads as the production build loads it: the script, then its .wasm file.
  return serveBuiltPage({
    root: fileURLToPath(new URL('./page', import.meta.url)),
    tmpPrefix: 'zev-messaging-page-',
    plugins: [sodium_wasm_asset()],
  });
}
