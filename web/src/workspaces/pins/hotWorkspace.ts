// The favourite ("hot") workspace of the bottom bar: chosen in its picker, kept in the
// server-kept preferences.
import { useCallback, useState } from 'react';
import { useFeaturePorts } from '../../shell';

const FALLBACK_TEXT = {
  choose: 'Не удалось назначить избранное пространство. Попробуйте еще раз.',
  clear: 'Не удалось сбросить избранное пространство. Попробуйте еще раз.',
} as const;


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
  const { hotWorkspaceId, setHotWorkspaceId } = useFeaturePorts().useHotWorkspace();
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
      } catch {
        // The preferences roll a refused save back; the picker says which choice did not stick.
        setError(FALLBACK_TEXT[id === null ? 'clear' : 'choose']);
        return false;
      } finally {
        setSaving(null);
      }
    },
    [saving, setHotWorkspaceId],
  );

  return { hotWorkspaceId, saving, error, choose: save, clear: useCallback(() => save(null), [save]) };
}
