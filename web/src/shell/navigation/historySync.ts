// Which history writes keep the narrow layout's entries in step with the view. Pure: the hook
// feeds it the last and the current view and the current history state, and performs the writes.
import {
  SETTINGS_ENTRY_STATE,
  entry_state_for,
  is_navigation_state,
  is_settings_state,
  nav_target_key,
  type NavTarget,
} from './historyEntries';

export type SyncView = {
  isSignedIn: boolean;
  isNarrow: boolean;
  target: NavTarget | null;
  settingsOpen: boolean;
};

export type HistoryWrite = { op: 'push' | 'replace'; state: Record<string, unknown> | null };

const push = (state: Record<string, unknown> | null): HistoryWrite => ({ op: 'push', state });
const replace = (state: Record<string, unknown> | null): HistoryWrite => ({ op: 'replace', state });

/**
 * The writes for one change of the view, in order. `previous` is the view last seen (null before
 * the first run); `state` is `history.state` as it stands; `causedByPop` says the change came
 * from going back or forward, which history already reflects.
 */
export function plan_history_writes(previous: SyncView | null, now: SyncView, state: unknown, causedByPop: boolean): HistoryWrite[] {
  const onOurEntry = is_navigation_state(state) || is_settings_state(state);
  if (!now.isSignedIn) return onOurEntry ? [replace(null)] : [];
  // The wide layout never writes history.
  if (!now.isNarrow || causedByPop) return [];

  const before: SyncView = previous ?? { isSignedIn: false, isNarrow: true, target: null, settingsOpen: false };
  if (!before.isNarrow) {
    if (now.target && !onOurEntry) return [push(entry_state_for(now.target))];
    if (!now.target && now.settingsOpen && !is_settings_state(state)) return [push({ ...SETTINGS_ENTRY_STATE })];
  }

  const writes: HistoryWrite[] = [];
  const previousKey = nav_target_key(before.target);
  const key = nav_target_key(now.target);
  if (!previousKey && key) {
    writes.push(is_settings_state(state) ? replace(entry_state_for(now.target!)) : push(entry_state_for(now.target!)));
  } else if (previousKey && key && previousKey !== key) {
    // Topics screen -> one of its topics is a step deeper; any other switch takes the top's place.
    const deeper = before.target?.kind === 'workspace-topics' && now.target?.kind === 'workspace-topic';
    writes.push(deeper ? push(entry_state_for(now.target!)) : replace(entry_state_for(now.target!)));
  } else if (previousKey && !key && is_navigation_state(state)) {
    writes.push(replace(null));
  }

  if (!key) {
    if (now.settingsOpen && !before.settingsOpen) writes.push(push({ ...SETTINGS_ENTRY_STATE }));
    else if (!now.settingsOpen && before.settingsOpen && is_settings_state(state)) writes.push(replace(null));
  }
  return writes;
}
