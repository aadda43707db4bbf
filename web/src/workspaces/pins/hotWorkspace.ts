// The favourite ("hot") workspace of the bottom bar: chosen in its picker, kept in the
// server-kept preferences.
import { useCallback, useState } from 'react';
import { HOT_WORKSPACE_SAVE_FAILED, usePreferences } from '../../settings';

const FALLBACK_TEXT = {
  choose: 'Не удалось назначить избранное пространство. Попробуйте еще раз.',
  clear: 'Не удалось сбросить избранное пространство. Попробуйте еще раз.',
} as const;

/** The picker's text for a failed save: the error's own text, unless it is empty or the save code. */
export function hot_workspace_error_text(error: unknown, action: 'choose' | 'clear'): string {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return !text || text === HOT_WORKSPACE_SAVE_FAILED ? FALLBACK_TEXT[action] : text;
}

export type HotWorkspaceChoice = {
  hotWorkspaceId: string | null;
  /** What is being saved: a workspace id, "clear", or nothing. */
  saving: string | null;
  error: string;
  /** Resolves true when the choice was saved (the picker then closes). */
  choose(workspaceId: string): Promise<boolean>;
  clear(): Promise<boolean>;
};

/** The picker's actions; one save at a time. */
export function useHotWorkspaceChoice(): HotWorkspaceChoice {
  const { hotWorkspaceId, setHotWorkspaceId } = usePreferences();
  const [saving, setSaving] = useState<string | null>(null);
  const [error, setError] = useState('');

  const save = useCallback(
    async (id: string | null): Promise<boolean> => {
      if (saving !== null) return false;
      setSaving(id ?? 'clear');
      setError('');
      try {
        await setHotWorkspaceId(id);
        return true;
      } catch (failure) {
        setError(hot_workspace_error_text(failure, id === null ? 'clear' : 'choose'));
        return false;
      } finally {
        setSaving(null);
      }
    },
    [saving, setHotWorkspaceId],
  );

  return { hotWorkspaceId, saving, error, choose: save, clear: useCallback(() => save(null), [save]) };
}
