// Builds the chat test page into a temporary directory for the local service to serve (--web):
// the page then talks to the service on its own origin, as the app does.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { build } from 'vite';
import { loadBuildSettings } from '../../buildSettings';

const root = fileURLToPath(new URL('./page', import.meta.url));

export async function buildChatPage(): Promise<{ dir: string; remove(): Promise<void> }> {
  const dir = await mkdtemp(join(tmpdir(), 'zev-chat-page-'));
  await build({
    configFile: false,
    root,
    logLevel: 'error',
    plugins: [react()],
    define: { __BUILD_SETTINGS__: JSON.stringify(loadBuildSettings()) },
    build: { outDir: dir, emptyOutDir: true, target: 'chrome102', minify: false },
  });
  return { dir, remove: () => rm(dir, { recursive: true, force: true }) };
}
