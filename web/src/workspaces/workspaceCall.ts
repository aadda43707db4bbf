// How the workspace and topic calls talk to the service: the session's typed-call pattern with
// the workspace texts for refused answers, and the calls marked "(M)" preferring the server's own
// `message`.
import { api_path, rest_call, workspace_error_text, BAD_ANSWER_TEXT, UnsafePathSegmentError, type RestCallInit, type RestFailure } from '../session';

export type WorkspaceCallInit = Omit<RestCallInit, 'errorText'> & {
  /** The call shows the server's `message` before its own text. */
  prefersMessage?: boolean;
};

export function workspace_failure_text(failure: RestFailure, label: string, prefersMessage = false): string {
  if (prefersMessage && failure.message) return failure.message;
  return workspace_error_text(failure.code, failure.status, label);
}

/**
 * A tag that builds a path of ids for the call named `label`: workspace_path('topics')`/api/workspaces/${id}/topics`.
 * An id that cannot name a record ("", ".", "..") fails like an unknown one, before any request.
 */
export function workspace_path(label: string) {
  return (parts: TemplateStringsArray, ...ids: string[]): string => {
    try {
      return api_path(parts, ...ids);
    } catch (error) {
      if (error instanceof UnsafePathSegmentError) throw new Error(workspace_error_text('NOT_FOUND', 404, label), { cause: error });
      throw error;
    }
  };
}

export async function workspace_call(path: string, init: WorkspaceCallInit): Promise<Record<string, unknown>> {
  const { prefersMessage, ...rest } = init;
  const answer = await rest_call(path, {
    ...rest,
    errorText: (failure, label) => workspace_failure_text(failure, label, prefersMessage),
  });
  return answer.body;
}

/** The record a call returns, or "некорректный ответ сервера". */
export function required<T>(value: T | null | undefined): T {
  if (value === null || value === undefined) throw new Error(BAD_ANSWER_TEXT);
  return value;
}
