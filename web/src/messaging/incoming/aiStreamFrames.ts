// The AI bots' reply streams, direct and in topics: each frame becomes its action on the chat
// state, where the stream records live (aiStreams.ts). A failed reply also takes the error line.
import type { FrameHandlers, ServerPayload } from '../../realtime';
import type { AiSurface, ChatAction, ModelTier, WorkspaceStreamIds } from '../chatTypes';

export const AI_ERROR_FALLBACK = 'Не удалось получить ответ от Вирт ¤. Попробуй ещё раз.';
export const TOPIC_AI_ERROR_FALLBACK = 'Не удалось получить ответ Вирт ¤ в теме. Попробуй ещё раз.';

export type AiStreamEnv = {
  dispatch(action: ChatAction): void;
  /** The time progress entries carry. */
  now(): number;
  /** The surface of the stored source message, when it is stored and has one. */
  surfaceOf(sourceMessageId: string): Promise<AiSurface | undefined>;
};

type AiStreamFrameType =
  | 'ai.reply.start'
  | 'ai.reply.delta'
  | 'ai.reply.status'
  | 'ai.reply.done'
  | 'ai.reply.error'
  | 'workspace.ai.reply.start'
  | 'workspace.ai.reply.delta'
  | 'workspace.ai.reply.status'
  | 'workspace.ai.reply.done'
  | 'workspace.ai.reply.error';

export function ai_stream_frame_handlers(env: AiStreamEnv): Required<Pick<FrameHandlers, AiStreamFrameType>> {
  return {
    'ai.reply.start': async (p) => {
      const surface = await env.surfaceOf(p.source_message_id);
      env.dispatch({
        type: 'ai-reply-stream-start',
        streamId: p.stream_id,
        sourceMessageId: p.source_message_id,
        replyMessageId: p.reply_message_id,
        ...(surface !== undefined ? { surface } : {}),
        ...tier(p.model_tier),
      });
    },
    'ai.reply.delta': (p) => env.dispatch({ type: 'ai-reply-stream-delta', streamId: p.stream_id, sourceMessageId: p.source_message_id, delta: p.delta }),
    'ai.reply.status': (p) =>
      env.dispatch({
        type: 'ai-reply-stream-status',
        streamId: p.stream_id,
        sourceMessageId: p.source_message_id,
        tool: p.tool,
        ...status_extras(p.label, p.urls),
        at: env.now(),
      }),
    'ai.reply.done': (p) =>
      env.dispatch({
        type: 'ai-reply-stream-done',
        streamId: p.stream_id,
        sourceMessageId: p.source_message_id,
        replyMessageId: p.reply_message_id,
        ...tier(p.model_tier),
        at: env.now(),
      }),
    'ai.reply.error': (p) => {
      env.dispatch({
        type: 'ai-reply-stream-error',
        ...text_member('streamId', p.stream_id),
        ...text_member('sourceMessageId', p.source_message_id),
        ...text_member('message', p.message),
      });
      env.dispatch({ type: 'set-error', error: error_text(p.message, AI_ERROR_FALLBACK) });
    },
    'workspace.ai.reply.start': (p) =>
      env.dispatch({ type: 'workspace-ai-reply-stream-start', ...topic_ids(p), slotCreatedAt: p.created_at, ...tier(p.model_tier) }),
    'workspace.ai.reply.delta': (p) => env.dispatch({ type: 'workspace-ai-reply-stream-delta', ...topic_ids(p), delta: p.delta }),
    'workspace.ai.reply.status': (p) =>
      env.dispatch({ type: 'workspace-ai-reply-stream-status', ...topic_ids(p), tool: p.tool, ...status_extras(p.label, p.urls), at: env.now() }),
    'workspace.ai.reply.done': (p) => env.dispatch({ type: 'workspace-ai-reply-stream-done', ...topic_ids(p), ...tier(p.model_tier), at: env.now() }),
    'workspace.ai.reply.error': (p) => {
      env.dispatch({
        type: 'workspace-ai-reply-stream-error',
        ...text_member('streamId', p.stream_id),
        ...text_member('workspaceId', p.workspace_id),
        ...text_member('topicId', p.topic_id),
        ...text_member('messageId', p.message_id),
        ...text_member('sourceMessageId', p.source_message_id),
        ...text_member('message', p.message),
      });
      env.dispatch({ type: 'set-error', error: error_text(p.message, TOPIC_AI_ERROR_FALLBACK) });
    },
  };
}

function tier(value: unknown): { modelTier?: ModelTier } {
  return value === 'fast' || value === 'thinking' || value === 'premium' ? { modelTier: value } : {};
}

function status_extras(label: unknown, urls: unknown): { label?: string; urls?: string[] } {
  return {
    ...(typeof label === 'string' ? { label } : {}),
    ...(Array.isArray(urls) ? { urls: urls.filter((u): u is string => typeof u === 'string') } : {}),
  };
}

function text_member<K extends string>(key: K, value: unknown): Partial<Record<K, string>> {
  return typeof value === 'string' ? ({ [key]: value } as Record<K, string>) : {};
}

function error_text(message: unknown, fallback: string): string {
  const trimmed = typeof message === 'string' ? message.trim() : '';
  return trimmed || fallback;
}

function topic_ids(p: Pick<ServerPayload<'workspace.ai.reply.start'>, 'stream_id' | 'workspace_id' | 'topic_id' | 'message_id' | 'source_message_id'>): WorkspaceStreamIds {
  return { streamId: p.stream_id, workspaceId: p.workspace_id, topicId: p.topic_id, messageId: p.message_id, sourceMessageId: p.source_message_id };
}
