// The picker of the favourite workspace, opened from the bottom bar: the user's workspaces with
// the current favourite ticked, and the reset.
import { useEffect, useState } from 'react';
import { type ShellSlotProps } from '../../shell';
import { useHotWorkspaceChoice } from '../pins/hotWorkspace';
import type { Workspace } from '../records';
import { sidebar_role_label } from '../roles';
import { list_workspaces } from '../workspaceApi';
import { update_favourite, useFavouriteState } from './favourite';
import { NotifyTail } from './NotifyTail';
import { WorkspaceAvatar } from './WorkspaceAvatar';
import './BottomNav.css';

type Loaded = { state: 'loading' } | { state: 'error'; text: string } | { state: 'ready'; workspaces: Workspace[] };

function PickerDialog() {
  const choice = useHotWorkspaceChoice();
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  const close = () => update_favourite({ isPickerOpen: false });
  const isSaving = choice.saving !== null;

  useEffect(() => {
    let live = true;
    list_workspaces().then(
      (workspaces) => live && setLoaded({ state: 'ready', workspaces }),
      (error: unknown) => live && setLoaded({ state: 'error', text: error instanceof Error ? error.message : String(error) }),
    );
    return () => {
      live = false;
    };
  }, []);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && update_favourite({ isPickerOpen: false });
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  const pick = async (workspace: Workspace) => {
    if (await choice.choose(workspace.id)) {
      update_favourite({ record: workspace, isPickerOpen: false });
    }
  };
  const clear = async () => {
    if (await choice.clear()) update_favourite({ record: null, isPickerOpen: false });
  };

  return (
    <div className="hot-ws-picker__backdrop" onClick={() => !isSaving && close()}>
      <div className="hot-ws-picker" role="dialog" aria-modal="true" aria-label="Избранное пространство" onClick={(event) => event.stopPropagation()}>
        <h2 className="hot-ws-picker__title">Избранное пространство</h2>
        <p className="hot-ws-picker__hint">Быстрый доступ из нижней панели.</p>
        {loaded.state === 'loading' ? <p className="hot-ws-picker__status">Загрузка…</p> : null}
        {loaded.state === 'error' ? <p className="hot-ws-picker__status hot-ws-picker__status--error">{loaded.text}</p> : null}
        {loaded.state === 'ready' && loaded.workspaces.length === 0 ? (
          <p className="hot-ws-picker__status">Нет пространств — создайте пространство на вкладке «Пространства».</p>
        ) : null}
        {loaded.state === 'ready' ? (
          <ul className="hot-ws-picker__list">
            {loaded.workspaces.map((workspace) => (
              <li key={workspace.id}>
                <button type="button" className="hot-ws-picker__item" disabled={isSaving} onClick={() => void pick(workspace)}>
                  <WorkspaceAvatar workspace={workspace} size="small" />
                  <span className="hot-ws-picker__name" dir="auto">
                    {workspace.name}
                  </span>
                  <span className="hot-ws-picker__role">{sidebar_role_label(workspace.role)}</span>
                  <NotifyTail unread={workspace.unread_count} mentions={workspace.mention_count} isCompact />
                  <span className="hot-ws-picker__mark" aria-hidden="true">
                    {choice.saving === workspace.id ? '…' : choice.hotWorkspaceId === workspace.id ? '✓' : ''}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        ) : null}
        {choice.error ? <p className="hot-ws-picker__status hot-ws-picker__status--error">{choice.error}</p> : null}
        <div className="hot-ws-picker__actions">
          <button type="button" className="hot-ws-picker__clear" disabled={isSaving || !choice.hotWorkspaceId} onClick={() => void clear()}>
            {choice.saving === 'clear' ? 'Сброс…' : 'Очистить пространство'}
          </button>
          <button type="button" className="hot-ws-picker__close" disabled={isSaving} onClick={close}>
            Закрыть
          </button>
        </div>
      </div>
    </div>
  );
}

export function FavouritePicker({ isSignedIn }: ShellSlotProps) {
  const { isPickerOpen } = useFavouriteState();
  useEffect(() => {
    if (!isSignedIn) update_favourite({ isPickerOpen: false, record: null, isBusy: false });
  }, [isSignedIn]);
  return isSignedIn && isPickerOpen ? <PickerDialog /> : null;
}
