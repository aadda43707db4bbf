// The receive path of the real-time channel in the page's own thread, variant by variant, with
// the bare floors it is compared to: JSON.parse alone, and JSON.parse with bare idb writes (one
// transaction a write, or the whole burst in one).
import * as db from '../../../web/src/messaging/db';
import { install_frame_router_deps, parse_frame_text, random_uuid_v4, register_frame_handlers, route_frame, type RealtimeFrame } from '../../../web/src/realtime';
import { RealtimeSocket } from '../../../web/src/realtime/socket';
import { fake_router_deps } from '../../../web/src/realtime/testing/fakeRouterDeps';
import { FakeWebSocket } from '../../../web/src/realtime/testing/fakeWebSocket';
import { store_frames_bare, store_frames_bare_one_transaction } from './bareStore';
import { make_frame_mix, type FrameMix } from './frameMix';
import { register_storing_handlers } from './storingHandlers';

export type Variant = 'bare-parse' | 'validate' | 'route' | 'socket' | 'bare-store' | 'bare-store-one-tx' | 'store';

declare global {
  interface Window {
    routerBench: {
      prepare(count: number): { count: number; valid: number };
      run(variant: Variant): Promise<number>;
    };
  }
}

const routerDeps = fake_router_deps();
// The recording fake keeps every call; a benchmark must not measure that list growing.
routerDeps.calls.push = () => 0;
install_frame_router_deps(routerDeps);

/** Runs `work` with handlers that do nothing registered for the frames of the mix. */
async function with_no_op_handlers<T>(work: () => Promise<T>): Promise<T> {
  const noop = () => undefined;
  const remove = register_frame_handlers('bench', { 'msg.relay': noop, 'msg.delivered': noop, 'presence.update': noop });
  try {
    return await work();
  } finally {
    remove();
  }
}

/** The app's socket on a scripted WebSocket: every text arrives as a message event. */
async function through_socket(texts: string[], onFrame: (frame: RealtimeFrame) => Promise<void>): Promise<void> {
  let ws: FakeWebSocket | null = null;
  const socket = new RealtimeSocket('ws://bench/ws?cv=4.2.18', {
    now: () => Date.now(),
    setTimeout: (fn, ms) => window.setTimeout(fn, ms),
    clearTimeout: (h) => window.clearTimeout(h as number),
    setInterval: (fn, ms) => window.setInterval(fn, ms),
    clearInterval: (h) => window.clearInterval(h as number),
    createWebSocket: (url) => (ws = new FakeWebSocket(url)),
    randomId: random_uuid_v4,
  });
  const pending: Promise<void>[] = [];
  socket.onFrame((frame) => pending.push(onFrame(frame)));
  socket.connect();
  const open = ws as unknown as FakeWebSocket;
  open.serverOpen();
  for (const text of texts) open.receive(text);
  await Promise.all(pending);
  socket.disconnect();
}

let runCounter = 0;

/** A fresh user database for one run of a storing variant, deleted afterwards. */
async function with_fresh_user<T>(work: (userId: string) => Promise<T>): Promise<T> {
  runCounter += 1;
  const userId = `bench-router-${runCounter}-${Date.now()}`;
  db.setActiveUserId(userId);
  try {
    return await work(userId);
  } finally {
    await db.close_all_databases();
    db.setActiveUserId(null);
    await db.delete_database(db.user_db_name(userId));
  }
}

const variants: Record<Variant, (texts: string[]) => Promise<number>> = {
  'bare-parse': async (texts) => {
    const t = performance.now();
    const seen = new Map<unknown, number>();
    for (const text of texts) {
      try {
        const type = (JSON.parse(text) as { type?: unknown }).type;
        seen.set(type, (seen.get(type) ?? 0) + 1);
      } catch {
        // a broken frame
      }
    }
    return performance.now() - t;
  },
  validate: async (texts) => {
    const t = performance.now();
    for (const text of texts) parse_frame_text(text);
    return performance.now() - t;
  },
  route: (texts) =>
    with_no_op_handlers(async () => {
      const t = performance.now();
      for (const text of texts) {
        const frame = parse_frame_text(text);
        if (frame) await route_frame(frame);
      }
      return performance.now() - t;
    }),
  socket: (texts) =>
    with_no_op_handlers(async () => {
      const t = performance.now();
      await through_socket(texts, route_frame);
      return performance.now() - t;
    }),
  'bare-store': (texts) =>
    with_fresh_user(async (userId) => {
      const bare = await db.open_user_db_for(userId);
      const t = performance.now();
      await store_frames_bare(bare, texts);
      return performance.now() - t;
    }),
  'bare-store-one-tx': (texts) =>
    with_fresh_user(async (userId) => {
      const bare = await db.open_user_db_for(userId);
      const t = performance.now();
      await store_frames_bare_one_transaction(bare, texts);
      return performance.now() - t;
    }),
  store: (texts) =>
    with_fresh_user(async () => {
      await db.open_user_db();
      const remove = register_storing_handlers();
      try {
        const t = performance.now();
        await through_socket(texts, route_frame);
        return performance.now() - t;
      } finally {
        remove();
      }
    }),
};

let mix: FrameMix = { texts: [], valid: 0 };

window.routerBench = {
  prepare(count) {
    mix = make_frame_mix(count);
    return { count: mix.texts.length, valid: mix.valid };
  },
  run: (variant) => variants[variant](mix.texts),
};
