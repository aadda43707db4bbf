// Builds signed desktop update packages for tests, in the form the Linux host hands to its
// installer step: one self-installing shell script.
//
//   newer_host_package({ host, fromVersion, toVersion, identifier, key, out })
//       a copy of the built host stamped with a newer version (same length as the old one), wrapped
//       in an installer that puts it under $XDG_DATA_HOME/zev-desktop-install, waits for the running
//       program to end (the pid in its profile's instance lock) and starts the installed copy with
//       only the standard streams open
//   marker_package({ marker, key, out })
//       a script that only writes "ran" to `marker`: proof of whether anything was run
// Both sign with `zev-devkey sign <key> <out>` and leave the signature in `<out>.minisig`, where
// the local service's update feed looks for it.
import { execFileSync } from 'node:child_process';
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
const buildDir = () => process.env.ZEV_BUILD_DIR || join(repoRoot, 'build');

export const dev_update_key = () => join(buildDir(), 'host', 'dev-update-key', 'update.key');
export const devkey_tool = () => join(buildDir(), 'host', 'tools', 'zev-devkey');

export const INSTALL_FOLDER = 'zev-desktop-install';
const PAYLOAD_MARK = '__ZEV_PAYLOAD__';

function sign(key: string, file: string) {
  execFileSync(devkey_tool(), ['sign', key, file]);
  renameSync(`${file}.sig`, `${file}.minisig`);
}

/** Writes a new key pair (update.key, update.pub) into `dir`. */
export function generate_key(dir: string): { key: string; pub: string } {
  execFileSync(devkey_tool(), ['generate', dir]);
  return { key: join(dir, 'update.key'), pub: join(dir, 'update.pub') };
}

function shell_quote(text: string) {
  return `'${text.replace(/'/g, `'\\''`)}'`;
}

export function stamp_version(binary: Buffer, fromVersion: string, toVersion: string): Buffer {
  if (fromVersion.length !== toVersion.length) throw new Error('the stamped version must keep the length of the built one');
  const from = Buffer.from(fromVersion);
  const at = binary.indexOf(from);
  if (at < 0 || binary.indexOf(from, at + 1) >= 0) throw new Error(`"${fromVersion}" is not in the host exactly once`);
  const stamped = Buffer.from(binary);
  stamped.write(toVersion, at, 'latin1');
  return stamped;
}

export function newer_host_package(options: {
  host: string;
  fromVersion: string;
  toVersion: string;
  identifier: string;
  key: string;
  out: string;
}) {
  const installer = [
    '#!/bin/bash',
    `# ZEV ${options.toVersion} for Linux: installs the program for this user and starts it once the running one has ended.`,
    'set -eu',
    'data="${XDG_DATA_HOME:-$HOME/.local/share}"',
    `dest="$data/${INSTALL_FOLDER}"`,
    'mkdir -p "$dest"',
    `skip=$(awk '/^${PAYLOAD_MARK}$/ { print NR + 1; exit }' "$0")`,
    'tail -n "+$skip" "$0" > "$dest/zev-desktop.partial"',
    'chmod 0700 "$dest/zev-desktop.partial"',
    'mv -f "$dest/zev-desktop.partial" "$dest/zev-desktop"',
    `lock="$data/${options.identifier}/instance.lock"`,
    'pid=$(head -n 1 "$lock" 2>/dev/null || true)',
    'case "$pid" in',
    "  ''|*[!0-9]*) ;;",
    '  *) while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done ;;',
    'esac',
    '# The new program gets the standard streams only, nothing else the old one had open. One',
    '# block, read whole before it runs: it also closes the descriptor this script is read from.',
    '{',
    '  for fd in /proc/$$/fd/*; do',
    '    fd=${fd##*/}',
    '    if [ "$fd" -gt 2 ]; then eval "exec $fd>&-" 2>/dev/null || true; fi',
    '  done',
    '  echo $$ > "$dest/started.pid"',
    '  exec "$dest/zev-desktop"',
    '  exit 1',
    '}',
    PAYLOAD_MARK,
    '',
  ].join('\n');
  const binary = stamp_version(readFileSync(options.host), options.fromVersion, options.toVersion);
  writeFileSync(options.out, Buffer.concat([Buffer.from(installer), binary]));
  sign(options.key, options.out);
}

export function marker_package(options: { marker: string; key: string; out: string }) {
  writeFileSync(options.out, `#!/bin/sh\necho ran > ${shell_quote(options.marker)}\n`);
  sign(options.key, options.out);
}
