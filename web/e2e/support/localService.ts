// Starts the real local service for an end-to-end test file: its own temporary data
// directory, free ports (or the ones asked for), the build's development certificate on its TLS
// listener, ready once /health answers.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { devCertificate } from './devCertificate';

export type LocalServiceOptions = {
  /** Enables the /__test/ controls (seed, faults, config). */
  testMode?: boolean;
  /** A fixed port; by default the service picks a free one. */
  port?: number;
  /** A fixed TLS port; by default the port after a fixed `port`, else a free one. */
  tlsPort?: number;
  /** Extra command-line arguments, e.g. ['--web', dir]. */
  args?: string[];
};

export type LocalService = {
  /** "http://127.0.0.1:<port>" */
  origin: string;
  port: number;
  /** "https://127.0.0.1:<tls port>": object storage, updates and the pages that must be https. */
  tlsOrigin: string;
  dataDir: string;
  /** Stops the process and starts it again on the same ports and data: a service restart. */
  restart: () => Promise<void>;
  /** Calls a test control (POST JSON unless `method` says otherwise) and returns its JSON answer. */
  control: <T = Record<string, unknown>>(path: string, body?: unknown, method?: string) => Promise<T>;
  stop: () => Promise<void>;
};

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));

export function server_binary(): string {
  const buildDir = process.env.ZEV_BUILD_DIR || join(repoRoot, 'build');
  return join(buildDir, 'server', 'zev-server');
}

// The service prints one line per listener once it is bound.
function wait_for_listening(child: ChildProcess, timeoutMs: number): Promise<{ port: number; tlsPort: number }> {
  return new Promise((resolvePorts, reject) => {
    let output = '';
    const timer = setTimeout(() => fail(new Error(`zev-server did not start within ${timeoutMs} ms:\n${output}`)), timeoutMs);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const plain = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(output);
      const tls = /listening on https:\/\/127\.0\.0\.1:(\d+)/.exec(output);
      if (plain && tls) {
        cleanup();
        resolvePorts({ port: Number(plain[1]), tlsPort: Number(tls[1]) });
      }
    };
    const onExit = (code: number | null) => fail(new Error(`zev-server exited with ${code} before listening:\n${output}`));
    const onError = (error: Error) => fail(error);
    function cleanup() {
      clearTimeout(timer);
      child.stdout?.off('data', onData);
      child.stderr?.off('data', onData);
      child.off('exit', onExit);
      child.off('error', onError);
    }
    function fail(error: Error) {
      cleanup();
      reject(error);
    }
    child.stdout?.on('data', onData);
    child.stderr?.on('data', onData);
    child.once('exit', onExit);
    child.once('error', onError);
  });
}

async function wait_for_health(origin: string, timeoutMs: number): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown = null;
  while (Date.now() < deadline) {
    try {
      const res = await fetch(`${origin}/health`);
      if (res.ok) return;
      lastError = new Error(`/health answered ${res.status}`);
    } catch (error) {
      lastError = error;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`local service at ${origin} never became healthy: ${String(lastError)}`);
}

type Launched = { child: ChildProcess; port: number; tlsPort: number; exited: Promise<void> };

async function launch(options: LocalServiceOptions, dataDir: string, ports: { port?: number; tlsPort?: number }): Promise<Launched> {
  const certificate = devCertificate();
  const args = [
    '--port', String(ports.port ?? 0),
    ...(ports.tlsPort === undefined ? [] : ['--tls-port', String(ports.tlsPort)]),
    ...(certificate ? ['--tls-cert', certificate.certificate, '--tls-key', certificate.key] : []),
    '--data', dataDir, '--quiet', ...(options.args ?? []),
  ];
  if (options.testMode) args.push('--test-mode');
  const child = spawn(server_binary(), args, { stdio: ['ignore', 'pipe', 'pipe'] });
  // Keep reading so a chatty server never blocks on a full pipe.
  child.stdout?.resume();
  child.stderr?.resume();
  const exited = new Promise<void>((r) => {
    if (child.exitCode !== null || child.signalCode !== null) r();
    else child.once('exit', () => r());
  });
  try {
    const { port, tlsPort } = await wait_for_listening(child, 15_000);
    await wait_for_health(`http://127.0.0.1:${port}`, 10_000);
    return { child, port, tlsPort, exited };
  } catch (error) {
    child.kill('SIGKILL');
    throw error;
  }
}

async function halt({ child, exited }: Launched): Promise<void> {
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGTERM');
    const killer = setTimeout(() => child.kill('SIGKILL'), 5_000);
    await exited;
    clearTimeout(killer);
  }
}

export async function startLocalService(options: LocalServiceOptions = {}): Promise<LocalService> {
  const dataDir = mkdtempSync(join(tmpdir(), 'zev-server-'));
  let running: Launched;
  try {
    running = await launch(options, dataDir, { port: options.port, tlsPort: options.tlsPort });
  } catch (error) {
    rmSync(dataDir, { recursive: true, force: true });
    throw error;
  }
  const { port, tlsPort } = running;
  const origin = `http://127.0.0.1:${port}`;

  return {
    origin,
    port,
    tlsOrigin: `https://127.0.0.1:${tlsPort}`,
    dataDir,
    async restart() {
      await halt(running);
      running = await launch(options, dataDir, { port, tlsPort });
    },
    async control<T>(path: string, body: unknown = {}, method = 'POST'): Promise<T> {
      const res = await fetch(`${origin}${path}`, {
        method,
        headers: { 'Content-Type': 'application/json' },
        body: method === 'GET' ? undefined : JSON.stringify(body),
      });
      const text = await res.text();
      if (!res.ok) throw new Error(`${method} ${path} answered ${res.status}: ${text}`);
      return (text ? JSON.parse(text) : {}) as T;
    },
    async stop() {
      await halt(running);
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
