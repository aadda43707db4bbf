// The back controls of the panes: on the narrow layout, standing on an entry of ours, they go
// back in history (so the pop puts the view back and the entry goes); otherwise they close
// what they close themselves.
import { useCallback } from 'react';
import { useMobileLayout } from '../useMobileLayout';
import { navigation_mode } from './historyEntries';

export function useNavigationBack(): (closeDirectly: () => void) => void {
  const isNarrow = useMobileLayout();
  return useCallback(
    (closeDirectly: () => void) => {
      if (navigation_mode(isNarrow, window.history.state) === 'history') window.history.back();
      else closeDirectly();
    },
    [isNarrow],
  );
}
