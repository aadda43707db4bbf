// The frame handlers of direct and topic messages.
import type { FrameHandlers } from '../../realtime';
import { handle_msg_ack } from './directAck';
import { handle_msg_delete_relay, handle_msg_edit_relay, handle_msg_receipt } from './directChanges';
import { handle_msg_relay } from './directRelay';
import type { IncomingContext } from './incomingContext';
import { handle_topic_ack, handle_topic_edit_relay, handle_topic_reaction, handle_topic_relay } from './topicFrames';

export type { IncomingContext } from './incomingContext';

export function message_frame_handlers(ctx: IncomingContext): FrameHandlers {
  return {
    'msg.ack': (payload) => handle_msg_ack(ctx, payload),
    'msg.relay': (payload) => handle_msg_relay(ctx, payload),
    'msg.edit.relay': (payload) => handle_msg_edit_relay(ctx, payload),
    'msg.delete.relay': (payload) => handle_msg_delete_relay(ctx, payload),
    'msg.delivered': (payload) => handle_msg_receipt(ctx, payload.message_id, false),
    'msg.read': (payload) => handle_msg_receipt(ctx, payload.message_id, true),
    'workspace.msg.relay': (payload) => handle_topic_relay(ctx, payload, false),
    'workspace.msg.ephemeral': (payload) => handle_topic_relay(ctx, payload, true),
    'workspace.msg.edit.relay': (payload) => handle_topic_edit_relay(ctx, payload),
    'workspace.msg.ack': (payload) => handle_topic_ack(ctx, payload),
    'workspace.reaction.relay': (payload) => handle_topic_reaction(ctx, payload),
  };
}
