// A private desktop for benchmarks of windowed programs: an Xvfb display, a D-Bus session bus
// (a desktop always has one; without it Qt waits for it at start-up) and free loopback ports.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function freePort() {
  return new Promise((res) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
  });
}

async function startXvfb() {
  for (let i = 0; i < 20; i++) {
    const n = 100 + Math.floor(Math.random() * 800);
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const child = spawn('Xvfb', [`:${n}`, '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
    for (let t = 0; t < 200 && !existsSync(`/tmp/.X11-unix/X${n}`); t++) await sleep(20);
    if (existsSync(`/tmp/.X11-unix/X${n}`)) return { display: `:${n}`, child };
    child.kill('SIGKILL');
  }
  throw new Error('no free X display');
}

async function startBus() {
  const child = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  child.stdout.on('data', (chunk) => (out += chunk.toString()));
  for (let t = 0; t < 500 && !out.includes('\n'); t++) await sleep(10);
  return { address: out.split('\n')[0].trim(), child };
}

function end(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const exited = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  const kill = setTimeout(() => child.kill('SIGKILL'), 3000);
  return exited.finally(() => clearTimeout(kill));
}

/** `{ display, busAddress, close() }` for one benchmark run. */
export async function startDesktop() {
  const xvfb = await startXvfb();
  const bus = await startBus();
  return {
    display: xvfb.display,
    busAddress: bus.address,
    /** Ends the bus and the display; resolves once both have exited (Xvfb removes its lock file on the way). */
    async close() {
      await Promise.all([bus.child, xvfb.child].map(end));
    },
  };
}
