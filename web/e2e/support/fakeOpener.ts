// The system's URL handler for host tests: the host opens URLs through xdg-open, and a fake one
// first on its PATH records each URL instead of starting a browser.
//
//   const opener = createFakeOpener();
//   const host = await launchHost({ pathPrepend: [opener.bin] });
//   const url = await opener.waitFor((u) => u.startsWith('http://127.0.0.1:8787/?desktopOAuth='));
//   opener.remove();
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export type FakeOpener = {
  /** The folder to put first on the host's PATH. */
  bin: string;
  /** Every URL handed to xdg-open so far, oldest first. */
  opened: () => string[];
  /** The first URL that `matches`, once it has been opened. */
  waitFor: (matches: (url: string) => boolean, timeoutMs?: number) => Promise<string>;
  remove: () => void;
};

export function createFakeOpener(): FakeOpener {
  const bin = mkdtempSync(join(tmpdir(), 'zev-fake-opener-'));
  const log = join(bin, 'opened.log');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  const opened = () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []);
  return {
    bin,
    opened,
    async waitFor(matches, timeoutMs = 15_000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const found = opened().find(matches);
        if (found) return found;
        if (Date.now() > deadline) throw new Error(`no matching URL reached xdg-open; got ${JSON.stringify(opened())}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    remove: () => rmSync(bin, { recursive: true, force: true }),
  };
}
