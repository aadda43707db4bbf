// A mix of frames like a busy session: new messages and their delivery receipts, presence,
// streamed AI text, board events, a type nobody handles and, one in ten, a broken frame.
import { random_uuid_v4 } from '../../../web/src/realtime/frames';

export const PEERS = 20;
export const SELF = 'u-self';

export type FrameMix = { texts: string[]; valid: number };

/** The peer of the i-th direct message: the mix spreads them over PEERS conversations. */
export function peer_of(i: number): string {
  return `u-peer-${i % PEERS}`;
}

export function make_frame_mix(count: number): FrameMix {
  const texts: string[] = [];
  let seq = 0;
  let valid = 0;
  let lastMessageId = random_uuid_v4();
  const push = (type: string, payload: Record<string, unknown>) => {
    texts.push(JSON.stringify({ v: 1, type, id: random_uuid_v4(), ts: 1_700_000_000_000, payload }));
    valid += 1;
  };
  for (let i = 0; i < count; i += 1) {
    const kind = i % 10;
    if (kind < 3) {
      seq += 1;
      lastMessageId = random_uuid_v4();
      const body = JSON.stringify({ content_type: 'text', v: 1, body: `message ${i}` });
      push('msg.relay', { id: lastMessageId, from_id: peer_of(i), to_id: SELF, body, created_at: 1_700_000_000_000 + i, seq });
    } else if (kind < 5) {
      // Receipts name a message that arrived before, as the service's do.
      seq += 1;
      push('msg.delivered', { message_id: lastMessageId, seq });
    } else if (kind === 5) {
      push('presence.update', { user_id: peer_of(i), status: i % 20 === 5 ? 'typing' : 'online' });
    } else if (kind === 6) {
      push('ai.reply.delta', { stream_id: 's1', source_message_id: 'm1', delta: 'word ' });
    } else if (kind === 7) {
      push('board.relay', { board_id: 'b1', event: 'card.moved', payload: { card_id: 'c1', position: i } });
    } else if (kind === 8) {
      push('future.frame', { anything: i });
    } else {
      // Broken: not JSON, or a protocol version the client does not speak.
      texts.push(i % 20 === 9 ? 'not json' : JSON.stringify({ v: 2, type: 'msg.read', id: random_uuid_v4(), ts: 1, payload: {} }));
    }
  }
  return { texts, valid };
}
