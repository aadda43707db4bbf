// The chat-pieces tests in the real desktop host: the test build of the host (its save dialog
// answers from a file), and code of ours built on its own and loaded into the host's page, since
// no screen of the app mounts these pieces yet.
import { existsSync, mkdirSync, mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, type PluginOption } from 'vite';
import { loadBuildSettings } from '../../buildSettings';
import { launchHost, type HostHandle } from '../support/host';

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
const buildDir = process.env.ZEV_BUILD_DIR || join(repoRoot, 'build');
export const TEST_HOST = join(buildDir, 'host', 'tests', 'services', 'zev-desktop-test');

export type ChatHost = { host: HostHandle; scratch: string; answerFile: string; stop(): Promise<void> };

/** Builds an entry into one script (with its style sheets as text) to evaluate in a page. */
export async function page_bundle(entry: string, plugins: PluginOption[] = []): Promise<string> {
  const output = await build({
    configFile: false,
    logLevel: 'error',
    plugins,
    // Under the test runner the JSX transform emits its development form, which needs React's
    // development build; a library build does not set NODE_ENV by itself.
    define: { __BUILD_SETTINGS__: JSON.stringify(loadBuildSettings()), 'process.env.NODE_ENV': '"development"' },
    build: {
      write: false,
      target: 'chrome102',
      cssTarget: ['chrome102'],
      cssCodeSplit: false,
      assetsInlineLimit: 0,
      lib: { entry, formats: ['iife'], name: 'zevPieces', fileName: 'pieces' },
    },
  });
  const [result] = Array.isArray(output) ? output : [output];
  const files = (result as { output: Array<{ type: string; fileName: string; code?: string; source?: string | Uint8Array }> }).output;
  const code = files.find((file) => file.type === 'chunk')!.code!;
  const css = files
    .filter((file) => file.type === 'asset' && file.fileName.endsWith('.css'))
    .map((file) => String(file.source))
    .join('\n');
  if (!css) return code;
  return `(() => { const style = document.createElement('style'); style.textContent = ${JSON.stringify(css)}; document.head.appendChild(style); })();\n${code}`;
}

export async function launch_chat_host(): Promise<ChatHost> {
  const scratch = mkdtempSync(join(tmpdir(), 'zev-chat-host-'));
  const answerFile = join(scratch, 'save-dialog-answer');
  // launchHost starts $ZEV_BUILD_DIR/host/zev-desktop; a build folder of our own points it at the test build.
  const fakeBuild = join(scratch, 'build');
  mkdirSync(join(fakeBuild, 'host'), { recursive: true });
  symlinkSync(TEST_HOST, join(fakeBuild, 'host', 'zev-desktop'));
  const previousBuildDir = process.env.ZEV_BUILD_DIR;
  process.env.ZEV_BUILD_DIR = fakeBuild;
  let host: HostHandle;
  try {
    host = await launchHost({ env: { ZEV_TEST_SAVE_DIALOG_ANSWER: answerFile } });
  } finally {
    if (previousBuildDir === undefined) delete process.env.ZEV_BUILD_DIR;
    else process.env.ZEV_BUILD_DIR = previousBuildDir;
  }
  await host.page.waitFor(() => typeof (window as unknown as { __ZEV_HOST__?: unknown }).__ZEV_HOST__ === 'object', { timeoutMs: 20_000 });
  // The bridge is there before the app's module has run. A test that takes the page over must
  // wait for the app to have mounted, or the app mounts later into the test's own root and
  // replaces what the test drew (a slow machine makes that likely).
  await host.page.waitFor(() => document.readyState === 'complete' && (document.getElementById('root')?.childElementCount ?? 0) > 0, {
    timeoutMs: 30_000,
  });
  return {
    host,
    scratch,
    answerFile,
    async stop() {
      await host.stop();
      rmSync(scratch, { recursive: true, force: true });
    },
  };
}

export const has_test_host = () => existsSync(TEST_HOST);
