// Keeps the narrow layout's history entries in step with the view, and puts the view back when
// the user goes back or forward (browser button, system gesture, Android back).
import { useEffect, useRef } from 'react';
import { nav_entry_key, nav_target_key, read_nav_entry, type NavEntry } from './historyEntries';
import { plan_history_writes, type SyncView } from './historySync';

/** What the shell does when history moves to an entry. */
export type NavigationActions = {
  listRoot(): void;
  openEntry(entry: Exclude<NavEntry, { kind: 'settings' }>): void;
  openSettings(): void;
};

type Options = SyncView & { actions: NavigationActions; aiBotUserId: string };

export function useMobileHistory({ isSignedIn, isNarrow, target, settingsOpen, actions, aiBotUserId }: Options): void {
  const remembered = useRef<SyncView | null>(null);
  const causedByPop = useRef(false);
  const actionsRef = useRef(actions);
  actionsRef.current = actions;
  const key = nav_target_key(target);

  useEffect(() => {
    const now: SyncView = { isSignedIn, isNarrow, target, settingsOpen };
    const writes = plan_history_writes(remembered.current, now, window.history.state, causedByPop.current);
    causedByPop.current = false;
    remembered.current = now;
    for (const write of writes) {
      if (write.op === 'push') window.history.pushState(write.state, '');
      else window.history.replaceState(write.state, '');
    }
    // `target` is compared by its key; a new object with the same key changes nothing here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [isSignedIn, isNarrow, key, settingsOpen]);

  useEffect(() => {
    if (!isSignedIn || !isNarrow) return undefined;
    const handlePop = (event: PopStateEvent) => {
      const entry = read_nav_entry(event.state ?? window.history.state);
      const shown = remembered.current;
      const isSameView =
        shown !== null && nav_entry_key(entry, aiBotUserId) === nav_target_key(shown.target) && (entry?.kind === 'settings') === (shown.target === null && shown.settingsOpen);
      // A pop that lands on what is already shown (an overlay's entry closing over its screen)
      // moves nothing; a flag left set would swallow the next real change.
      if (isSameView && entry?.kind !== 'workspaceTopic') return;
      causedByPop.current = !isSameView;
      if (!entry) actionsRef.current.listRoot();
      else if (entry.kind === 'settings') actionsRef.current.openSettings();
      else actionsRef.current.openEntry(entry);
    };
    window.addEventListener('popstate', handlePop);
    return () => window.removeEventListener('popstate', handlePop);
  }, [aiBotUserId, isNarrow, isSignedIn]);
}
