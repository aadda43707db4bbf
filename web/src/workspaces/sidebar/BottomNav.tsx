// The narrow layout's bottom bar: the chats tab, the favourite workspace in the centre (a tap opens
// it, a long press opens the picker) and the workspaces tab.
import { useCallback, useEffect } from 'react';
import { select_selected_conversation, useChatDispatch, useChatSelector } from '../../messaging';
import { useRealtime } from '../../realtime';
import { useFeaturePorts, type ShellSlotProps } from '../../shell';
import { MaskIcon, useLongPress } from '../../ui';
import { useWorkspaceListEpoch } from '../listEpochs';
import type { Workspace } from '../records';
import { list_workspaces } from '../workspaceApi';
import { active_bottom_item, favourite_name_label, favourite_tap, update_favourite, useFavouriteState, workspace_on_screen } from './favourite';
import { WorkspaceAvatar } from './WorkspaceAvatar';
import { sidebar_workspace_of } from './workspaceRows';
import './BottomNav.css';

/** Keeps the favourite's record loaded while signed in and the channel is logged in. */
function useFavouriteRecord(favouriteId: string | null, isSignedIn: boolean): void {
  const { authenticated } = useRealtime();
  const epoch = useWorkspaceListEpoch();
  useEffect(() => {
    if (!isSignedIn || !authenticated || !favouriteId) {
      update_favourite({ record: null });
      return;
    }
    let live = true;
    list_workspaces().then(
      (list) => live && update_favourite({ record: list.find((workspace) => workspace.id === favouriteId) ?? null }),
      () => live && update_favourite({ record: null }),
    );
    return () => {
      live = false;
    };
  }, [favouriteId, isSignedIn, authenticated, epoch]);
}

export function BottomNav({ isNarrow, isSignedIn, view, navigate }: ShellSlotProps) {
  const { hotWorkspaceId, setHotWorkspaceId } = useFeaturePorts().useHotWorkspace();
  const favourite = useFavouriteState();
  const selection = useChatSelector(select_selected_conversation);
  const chatDispatch = useChatDispatch();
  useFavouriteRecord(hotWorkspaceId, isSignedIn);

  const choose = useCallback(
    (workspace: Workspace) => {
      navigate({ type: 'choose-workspace', workspace: sidebar_workspace_of(workspace), isNarrow: true });
      chatDispatch({ type: 'set-selected-conversation', conversation: null });
    },
    [navigate, chatDispatch],
  );

  const tap = useCallback(async () => {
    const decision = favourite_tap(hotWorkspaceId, favourite.record, favourite.isBusy);
    if (decision.kind === 'ignore') return;
    if (decision.kind === 'open-picker') return update_favourite({ isPickerOpen: true });
    if (decision.kind === 'choose') return choose(decision.workspace);
    update_favourite({ isBusy: true });
    try {
      const found = (await list_workspaces()).find((workspace) => workspace.id === hotWorkspaceId);
      if (found) {
        update_favourite({ record: found, isBusy: false });
        choose(found);
        return;
      }
      update_favourite({ record: null, isBusy: false, isPickerOpen: true });
      await setHotWorkspaceId(null).catch(() => undefined);
    } catch {
      update_favourite({ isBusy: false, isPickerOpen: true });
    }
  }, [hotWorkspaceId, favourite.record, favourite.isBusy, choose, setHotWorkspaceId]);

  const press = useLongPress(() => update_favourite({ isPickerOpen: true }));
  if (!isNarrow || !isSignedIn) return null;

  const active = active_bottom_item({
    isPickerOpen: favourite.isPickerOpen,
    tab: view.sidebarTab,
    favouriteId: hotWorkspaceId,
    workspaceOnScreen: workspace_on_screen(view.workspaceTopicsView, selection),
  });
  const record = hotWorkspaceId && favourite.record?.id === hotWorkspaceId ? favourite.record : null;
  const itemClass = (item: typeof active) => (item === active ? 'mobile-bottom-nav__item mobile-bottom-nav__item--active' : 'mobile-bottom-nav__item');
  return (
    <nav className="mobile-bottom-nav" aria-label="Основная навигация">
      <button type="button" className={itemClass('chats')} aria-current={active === 'chats' ? 'page' : undefined} onClick={() => navigate({ type: 'set-sidebar-tab', tab: 'chats' })}>
        <MaskIcon name="shield-check" size={18} />
        <span>ЧАТЫ</span>
      </button>
      <button
        type="button"
        className={`${itemClass('favourite')} mobile-bottom-nav__favourite`}
        disabled={favourite.isBusy}
        aria-busy={favourite.isBusy || undefined}
        aria-current={active === 'favourite' ? 'page' : undefined}
        title={record ? `${record.name} — долгое нажатие: сменить` : 'Назначить избранное пространство'}
        aria-label={record ? `Избранное пространство: ${record.name}` : 'Назначить избранное пространство'}
        onClick={() => void tap()}
        {...press}
      >
        {record ? (
          <>
            <WorkspaceAvatar workspace={record} size="small" />
            <span dir="auto">{favourite_name_label(record.name)}</span>
          </>
        ) : (
          <span className="mobile-bottom-nav__plus" aria-hidden="true">
            <MaskIcon name="plus" size={16} />
          </span>
        )}
      </button>
      <button
        type="button"
        className={itemClass('workspaces')}
        aria-current={active === 'workspaces' ? 'page' : undefined}
        onClick={() => navigate({ type: 'set-sidebar-tab', tab: 'workspaces' })}
      >
        <MaskIcon name="square-kanban" size={18} />
        <span>ПРОСТРАНСТВА</span>
      </button>
    </nav>
  );
}
