// A program and every helper it starts, as one process group: Chromium's and Qt WebEngine's
// helpers outlive their parent for a moment and keep writing the profile, so a caller that
// deletes the profile must wait for the whole group, not only for the program it started.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Starts `command` as the leader of a new process group. */
export function spawnGroup(command, args, options) {
  return spawn(command, args, { ...options, detached: true });
}

/** The ids of the live (not zombie) processes of group `pgid`. */
export function groupMembers(pgid) {
  const members = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      // The command name in parentheses may hold spaces; the fields after it are fixed.
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const [state, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(pgrp) === pgid && state !== 'Z') members.push(Number(name));
    } catch {
      // gone while we looked
    }
  }
  return members;
}

/** Proportional set size of the whole group, in bytes: shared pages counted once overall. */
export function groupPss(pgid) {
  let kib = 0;
  for (const pid of groupMembers(pgid)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      kib += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // gone, or not ours to read
    }
  }
  return kib * 1024;
}

function signalGroup(pgid, signal) {
  try {
    process.kill(-pgid, signal);
  } catch {
    // already gone
  }
}

/** SIGTERM to the group, SIGKILL after `graceMs`; resolves once no member is left. */
export async function stopGroup(child, graceMs = 3000) {
  const pgid = child.pid;
  signalGroup(pgid, 'SIGTERM');
  const killAt = Date.now() + graceMs;
  while (groupMembers(pgid).length > 0) {
    if (Date.now() > killAt) signalGroup(pgid, 'SIGKILL');
    await sleep(20);
  }
  if (child.exitCode === null && child.signalCode === null) await new Promise((r) => child.once('exit', r));
}
