// The sidebar's workspaces section: the user's workspaces (pinned first), the create form, the
// pin button or pin menu of each row, and, collapsed on the wide layout, the chosen workspace in
// the head. Choosing a row hands it to the layout, which opens its topics.
import { memo, useCallback, useEffect, useMemo, useState, type KeyboardEvent } from 'react';
import { select_selected_conversation, useChatDispatch, useChatSelector } from '../../messaging';
import { useAuth } from '../../session/auth';
import { type ShellSlotProps } from '../../shell';
import { DropdownMenu, MaskIcon, PinMenu, SidebarNameForm, SidebarPinButton, SidebarSectionHead, useLongPress, type Point } from '../../ui';
import { create_named_workspace } from '../actions';
import { NAME_MAX_LENGTH } from '../names';
import { usePins } from '../pins/PinsProvider';
import { pinned_first } from '../pins/personalPins';
import type { Workspace } from '../records';
import { sidebar_role_label } from '../roles';
import { useWorkspaceList } from '../useWorkspaceList';
import { NotifyTail } from './NotifyTail';
import { unread_sum } from './notifyTail';
import { WorkspaceAvatar } from './WorkspaceAvatar';
import { sidebar_workspace_of } from './workspaceRows';
import './WorkspacesSection.css';

type RowProps = {
  workspace: Workspace;
  isSelected: boolean;
  isPinned: boolean;
  isNarrow: boolean;
  onSelect: (workspace: Workspace) => void;
  onTogglePin: (id: string) => void;
  onMenu: (id: string, at: Point) => void;
};

const WorkspaceRow = memo(function WorkspaceRow({ workspace, isSelected, isPinned, isNarrow, onSelect, onTogglePin, onMenu }: RowProps) {
  // The wide layout pins with the row's button; its context menu is only suppressed.
  const press = useLongPress(isNarrow ? (at) => onMenu(workspace.id, at) : () => undefined);
  const handleKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && event.target === event.currentTarget) onSelect(workspace);
  };
  const pinLabel = isPinned ? 'Открепить пространство' : 'Закрепить пространство';
  return (
    <div
      className={isSelected ? 'sidebar-row sidebar-row--selected ws-row ws-row--selected' : 'sidebar-row ws-row'}
      role="button"
      tabIndex={0}
      data-workspace-id={workspace.id}
      onClick={() => onSelect(workspace)}
      onKeyDown={handleKey}
      {...press}
    >
      <WorkspaceAvatar workspace={workspace} />
      <span className="sidebar-row__body ws-row__body">
        <span className="ws-row__line">
          <span className="sidebar-row__name ws-row__name" dir="auto">
            {workspace.name}
          </span>
          {isPinned ? <MaskIcon name="pin" size={12} className="ws-row__pin-mark" /> : null}
        </span>
        <span className="sidebar-row__caption ws-row__role">{sidebar_role_label(workspace.role)}</span>
      </span>
      <NotifyTail unread={workspace.unread_count} mentions={workspace.mention_count} isCompact={isNarrow} />
      {isNarrow ? null : (
        <SidebarPinButton isPinned={isPinned} label={pinLabel} onToggle={() => onTogglePin(workspace.id)} />
      )}
    </div>
  );
});

export function WorkspacesSection({ isNarrow, isSignedIn, view, navigate }: ShellSlotProps) {
  const userId = useAuth().identityRow?.userId ?? null;
  const enabled = isSignedIn && userId !== null;
  const list = useWorkspaceList(enabled ? userId : null);
  const pins = usePins();
  const chatDispatch = useChatDispatch();
  const selection = useChatSelector(select_selected_conversation);
  const [isFormOpen, setFormOpen] = useState(false);
  const [createError, setCreateError] = useState('');
  const [menu, setMenu] = useState<{ id: string; at: Point } | null>(null);

  const isCollapsible = !isNarrow;
  const isExpanded = !isCollapsible || view.sections.workspaces;
  const selected = view.sidebarWorkspace;
  const selectedId = selected?.id ?? (selection?.kind === 'workspace-topic' ? selection.workspaceId : null);

  const workspaces = list.workspaces;
  // The chosen workspace follows the list: a role or name changed live changes what the rail and
  // the topics screen offer.
  const listedSelected = selected ? workspaces.find((workspace) => workspace.id === selected.id) : undefined;
  useEffect(() => {
    if (listedSelected) navigate({ type: 'update-workspace-record', workspace: sidebar_workspace_of(listedSelected) });
  }, [listedSelected, navigate]);
  const ordered = useMemo(() => pinned_first(workspaces, 'workspace', (workspace) => workspace.id, pins.pins), [workspaces, pins.pins]);

  const select = useCallback(
    (workspace: Workspace) => {
      navigate({ type: 'choose-workspace', workspace: sidebar_workspace_of(workspace), isNarrow });
      if (isNarrow) chatDispatch({ type: 'set-selected-conversation', conversation: null });
    },
    [navigate, isNarrow, chatDispatch],
  );
  const togglePin = useCallback((id: string) => void pins.togglePin('workspace', id), [pins]);
  const openMenu = useCallback((id: string, at: Point) => setMenu({ id, at }), []);

  const create = useCallback(
    async (name: string): Promise<boolean> => {
      setCreateError('');
      try {
        const workspace = await create_named_workspace(name);
        if (!workspace) return false;
        // The list on screen has it already (the cache announces it); it opens at once.
        setFormOpen(false);
        select(workspace);
        return true;
      } catch (error) {
        setCreateError(error instanceof Error ? error.message : String(error));
        return false;
      }
    },
    [select],
  );

  if (!enabled) return null;
  const toggle = () => navigate({ type: 'toggle-section', section: 'workspaces' });
  const collapsedHead = !isExpanded && selected;
  const unread = unread_sum(workspaces);

  return (
    <section className="sidebar-section ws-section" id="sidebar-section-workspaces">
      <SidebarSectionHead
        title="// ПРОСТРАНСТВА"
        collapse={isCollapsible ? { isExpanded, onToggle: toggle } : undefined}
        badge={!isExpanded && !selected ? unread : 0}
        replacement={
          collapsedHead ? (
            <div className="ws-section__current">
              <WorkspaceAvatar workspace={selected} size="small" />
              <span className="ws-section__current-name" dir="auto">
                {selected.name}
              </span>
              <NotifyTail unread={selected.unread_count} mentions={selected.mention_count} isCompact />
              <button type="button" className="ws-section__expand" aria-label="Развернуть список пространств" title="Развернуть список пространств" onClick={toggle}>
                <MaskIcon name="chevron-down" size={12} />
              </button>
            </div>
          ) : undefined
        }
        menu={
          <DropdownMenu
            title="Меню пространств"
            items={[
              {
                id: 'create-workspace',
                label: 'Создать пространство',
                onSelect: () => {
                  if (!isExpanded) toggle();
                  setCreateError('');
                  setFormOpen(true);
                },
              },
            ]}
          />
        }
      />
      {isExpanded ? (
        <>
          {isFormOpen ? <SidebarNameForm placeholder="имя пространства…" maxLength={NAME_MAX_LENGTH} onSubmit={create} onClose={() => setFormOpen(false)} /> : null}
          {createError || list.error ? <p className="ws-section__error">{createError || list.error}</p> : null}
          {list.loading && ordered.length === 0 && !list.error ? <p className="ws-section__empty">загрузка…</p> : null}
          {!list.loading && !list.error && ordered.length === 0 ? <p className="ws-section__empty">нет доступных пространств</p> : null}
          <div className="ws-section__list">
            {ordered.map((workspace) => (
              <WorkspaceRow
                key={workspace.id}
                workspace={workspace}
                isSelected={workspace.id === selectedId}
                isPinned={pins.isPinned('workspace', workspace.id)}
                isNarrow={isNarrow}
                onSelect={select}
                onTogglePin={togglePin}
                onMenu={openMenu}
              />
            ))}
          </div>
        </>
      ) : null}
      {menu ? <PinMenu at={menu.at} isPinned={pins.isPinned('workspace', menu.id)} onToggle={() => togglePin(menu.id)} onClose={() => setMenu(null)} /> : null}
    </section>
  );
}
