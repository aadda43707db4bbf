// Frames per second through validation and the frame router, in the page's own thread.
import { parse_frame_text, random_uuid_v4 } from '../../../web/src/realtime/frames';
import { install_frame_router_deps, route_frame } from '../../../web/src/realtime/router';
import { RealtimeSocket } from '../../../web/src/realtime/socket';
import { fake_router_deps } from '../../../web/src/realtime/testing/fakeRouterDeps';
import { FakeWebSocket } from '../../../web/src/realtime/testing/fakeWebSocket';

declare global {
  interface Window {
    runRouterBench(count: number): Promise<Record<string, number>>;
  }
}

// A mix like a busy session: messages with receipts, presence, streamed AI text, board events,
// a type nobody handles and a few broken frames.
function make_texts(count: number): string[] {
  const texts: string[] = [];
  let seq = 0;
  for (let i = 0; i < count; i += 1) {
    const id = random_uuid_v4();
    const kind = i % 10;
    let type: string;
    let payload: Record<string, unknown>;
    if (kind < 3) {
      seq += 1;
      type = 'msg.relay';
      payload = { id: random_uuid_v4(), from_id: 'u-peer', to_id: 'u-self', body: `{"content_type":"text","v":1,"body":"message ${i}"}`, created_at: 1_700_000_000_000 + i, seq };
    } else if (kind < 5) {
      seq += 1;
      type = 'msg.delivered';
      payload = { message_id: random_uuid_v4(), seq };
    } else if (kind === 5) {
      type = 'presence.update';
      payload = { user_id: 'u-peer', status: i % 20 === 5 ? 'typing' : 'online' };
    } else if (kind === 6) {
      type = 'ai.reply.delta';
      payload = { stream_id: 's1', source_message_id: 'm1', delta: 'word ' };
    } else if (kind === 7) {
      type = 'board.relay';
      payload = { board_id: 'b1', event: 'card.moved', payload: { card_id: 'c1', position: i } };
    } else if (kind === 8) {
      type = 'future.frame';
      payload = { anything: i };
    } else {
      texts.push(i % 20 === 9 ? 'not json' : JSON.stringify({ v: 2, type: 'msg.read', id, ts: 1, payload: {} }));
      continue;
    }
    texts.push(JSON.stringify({ v: 1, type, id, ts: Date.now(), payload }));
  }
  return texts;
}

window.runRouterBench = async (count) => {
  const texts = make_texts(count);
  const handled = { n: 0 };
  const noop = () => {
    handled.n += 1;
  };
  const deps = fake_router_deps({
    frameHandlers: { 'msg.relay': noop, 'msg.delivered': noop, 'presence.update': noop },
    dispatchChat: noop,
  });
  deps.calls.length = 0;
  install_frame_router_deps(deps);
  // The recording fake keeps every call; a benchmark must not measure that list growing.
  deps.calls.push = () => 0;

  let t = performance.now();
  let valid = 0;
  for (const text of texts) if (parse_frame_text(text)) valid += 1;
  const parseMs = performance.now() - t;

  deps.cursor = 0;
  t = performance.now();
  for (const text of texts) {
    const frame = parse_frame_text(text);
    if (frame) await route_frame(frame);
  }
  const routeMs = performance.now() - t;

  // The whole receive path: WebSocket message event → socket model → router.
  deps.cursor = 0;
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
  socket.onFrame((frame) => pending.push(route_frame(frame)));
  socket.connect();
  (ws as unknown as FakeWebSocket).serverOpen();
  t = performance.now();
  for (const text of texts) (ws as unknown as FakeWebSocket).receive(text);
  await Promise.all(pending);
  const socketMs = performance.now() - t;
  socket.disconnect();

  return { count, valid, parseMs, routeMs, socketMs, handled: handled.n };
};
