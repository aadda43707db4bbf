import { describe, expect, it } from 'vitest';
import type { ServerFrameType } from '../../realtime';
import type { AiSurface, ChatAction } from '../chatTypes';
import { AI_ERROR_FALLBACK, TOPIC_AI_ERROR_FALLBACK, ai_stream_frame_handlers } from './aiStreamFrames';

function harness(surfaces: Record<string, AiSurface> = {}) {
  const actions: ChatAction[] = [];
  const handlers = ai_stream_frame_handlers({
    dispatch: (action) => actions.push(action),
    now: () => 1_000,
    surfaceOf: async (id) => surfaces[id],
  });
  const run = (type: ServerFrameType, payload: Record<string, unknown>) =>
    (handlers as Record<string, (payload: unknown, frame: unknown) => unknown>)[type](payload, {});
  return { actions, run };
}

describe('AI reply stream frames', () => {
  it('starts with the surface of the stored source message, and passes only known tiers and text urls', async () => {
    const { actions, run } = harness({ m: 'studio_vessa' });
    await run('ai.reply.start', { stream_id: 's', source_message_id: 'm', reply_message_id: 'r', model_tier: 'huge' });
    await run('ai.reply.status', { stream_id: 's', source_message_id: 'm', tool: 'web', urls: ['a', 1, 'b'] });
    await run('ai.reply.done', { stream_id: 's', source_message_id: 'm', reply_message_id: 'r', model_tier: 'premium' });
    expect(actions).toEqual([
      { type: 'ai-reply-stream-start', streamId: 's', sourceMessageId: 'm', replyMessageId: 'r', surface: 'studio_vessa' },
      { type: 'ai-reply-stream-status', streamId: 's', sourceMessageId: 'm', tool: 'web', urls: ['a', 'b'], at: 1_000 },
      { type: 'ai-reply-stream-done', streamId: 's', sourceMessageId: 'm', replyMessageId: 'r', modelTier: 'premium', at: 1_000 },
    ]);
  });

  it('leaves the surface out when the source message is not stored', async () => {
    const { actions, run } = harness();
    await run('ai.reply.start', { stream_id: 's', source_message_id: 'gone', reply_message_id: 'r' });
    expect(actions).toEqual([{ type: 'ai-reply-stream-start', streamId: 's', sourceMessageId: 'gone', replyMessageId: 'r' }]);
  });

  it.each([
    ['ai.reply.error', { message: '   ' }, AI_ERROR_FALLBACK],
    ['ai.reply.error', { message: ' limit reached ' }, 'limit reached'],
    ['workspace.ai.reply.error', {}, TOPIC_AI_ERROR_FALLBACK],
  ] as const)('%s %j shows "%s"', async (type, payload, text) => {
    const { actions, run } = harness();
    await run(type, payload);
    expect(actions.at(-1)).toEqual({ type: 'set-error', error: text });
  });
});
