// The sidebar's studios section: the user's studios, the form that names a new one, and each
// row's menu to rename or delete it. Choosing a studio hands it to the layout, which opens the
// main AI bot's chat for it. On the narrow layout the section collapses.
import { memo, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { MAIN_AI_BOT_USER_ID, useChat, useChatDispatch } from '../messaging';
import { type ShellSlotProps } from '../shell';
import { DropdownMenu, SidebarAvatarFrame, SidebarNameForm, SidebarSectionHead } from '../ui';
import { choose, create_and_show, remove, rename, DELETE_QUESTION, type SectionDeps } from './sectionActions';
import { create_studio, delete_studio, rename_studio, select_studio } from './studioApi';
import type { StudioSummary } from './studioRecords';
import { initial_studio_state } from './studioState';
import './StudiosSection.css';

const NAME_MAX_LENGTH = 128;
const STUDIO_AVATAR = '/avatars/vessa_studio.jpg';
const CALLS = { create: create_studio, select: select_studio, rename: rename_studio, remove: delete_studio };

type RowProps = {
  studio: StudioSummary;
  isSelected: boolean;
  isActive: boolean;
  onSelect(studioId: string): void;
  onRename(studio: StudioSummary): void;
  onDelete(studioId: string): void;
};

const StudioRow = memo(function StudioRow({ studio, isSelected, isActive, onSelect, onRename, onDelete }: RowProps) {
  const handleKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && event.target === event.currentTarget) onSelect(studio.id);
  };
  const className = ['sidebar-row studio-row', isSelected && 'sidebar-row--selected', isActive && 'studio-row--active'].filter(Boolean).join(' ');
  return (
    <div
      className={className}
      role="button"
      tabIndex={0}
      aria-current={isSelected ? 'true' : undefined}
      data-studio-id={studio.id}
      data-active={isActive ? 'true' : undefined}
      onClick={() => onSelect(studio.id)}
      onKeyDown={handleKey}
    >
      <SidebarAvatarFrame>
        <span className="avatar-image">
          <img src={STUDIO_AVATAR} alt="" draggable={false} />
        </span>
      </SidebarAvatarFrame>
      <span className="sidebar-row__body">
        <span className="sidebar-row__name studio-row__name" dir="auto">
          {studio.name}
        </span>
        <span className="sidebar-row__caption studio-row__kind">СТУДИЯ</span>
      </span>
      {/* The menu's own clicks must not choose the row. */}
      <span className="studio-row__menu" onClick={(event) => event.stopPropagation()} onKeyDown={(event) => event.stopPropagation()}>
        <DropdownMenu
          title={`Действия: ${studio.name}`}
          items={[
            { id: 'rename', label: 'Переименовать', onSelect: () => onRename(studio) },
            { id: 'delete', label: 'Удалить', danger: true, dividerBefore: true, onSelect: () => onDelete(studio.id) },
          ]}
        />
      </span>
    </div>
  );
});

export function StudiosSection({ isNarrow, isSignedIn, view, navigate }: ShellSlotProps) {
  const { studioState = initial_studio_state, dispatchStudio, refreshStudios } = useChat();
  const chatDispatch = useChatDispatch();
  const [isCreating, setCreating] = useState(false);
  const [error, setError] = useState('');
  const isCollapsible = isNarrow;
  const isExpanded = !isCollapsible || view.sections.studios;
  const selectedStudioId = view.selectedStudioId;

  // Read when an action resumes after a request: the active studio may have moved meanwhile.
  const activeRef = useRef(studioState.activeStudioId);
  activeRef.current = studioState.activeStudioId;
  const selectedRef = useRef(selectedStudioId);
  selectedRef.current = selectedStudioId;

  const deps = useMemo<SectionDeps | null>(() => {
    if (!dispatchStudio || !refreshStudios) return null;
    return {
      calls: CALLS,
      dispatch: dispatchStudio,
      refresh: refreshStudios,
      activeStudioId: () => activeRef.current,
      show: (studioId) => {
        // The chat first: the layout lets go of a studio whose chat is not the one selected.
        chatDispatch({ type: 'set-selected-conversation', conversation: { kind: 'dm', peerId: MAIN_AI_BOT_USER_ID } });
        navigate({ type: 'choose-studio', studioId });
      },
      forget: (studioId) => {
        if (selectedRef.current === studioId) navigate({ type: 'drop-studio' });
      },
      report: setError,
    };
  }, [dispatchStudio, refreshStudios, chatDispatch, navigate]);

  // Shown means signed in: the list is reloaded quietly each time the section appears.
  useEffect(() => {
    if (isSignedIn) void refreshStudios?.({ silent: true });
  }, [isSignedIn, refreshStudios]);

  const toggle = useCallback(() => navigate({ type: 'toggle-section', section: 'studios' }), [navigate]);
  const startCreate = useCallback(() => {
    if (!isExpanded) toggle();
    setError('');
    setCreating(true);
  }, [isExpanded, toggle]);

  const handleCreate = useCallback(
    async (name: string) => {
      if (!deps) return false;
      const created = await create_and_show(deps, name);
      if (created) setCreating(false);
      return created;
    },
    [deps],
  );
  const handleSelect = useCallback((studioId: string) => void (deps && choose(deps, studioId)), [deps]);
  const handleRename = useCallback(
    (studio: StudioSummary) => void (deps && rename(deps, studio, window.prompt('Название студии', studio.name))),
    [deps],
  );
  const handleDelete = useCallback((studioId: string) => void (deps && window.confirm(DELETE_QUESTION) && remove(deps, studioId)), [deps]);

  if (!isSignedIn) return null;
  return (
    <section className="sidebar-section studios-section" id="sidebar-section-studios">
      <SidebarSectionHead
        title="// СТУДИИ"
        collapse={isCollapsible ? { isExpanded, onToggle: toggle } : undefined}
        menu={<DropdownMenu title="Меню раздела Студии" items={[{ id: 'create', label: 'Новая студия', onSelect: startCreate }]} />}
      />
      {isExpanded ? (
        <>
          {isCreating ? (
            <SidebarNameForm placeholder="название студии…" maxLength={NAME_MAX_LENGTH} onSubmit={handleCreate} onClose={() => setCreating(false)} />
          ) : null}
          {error ? (
            <p className="studios-section__error" role="alert">
              {error}
            </p>
          ) : null}
          {studioState.studios.length === 0 ? <p className="studios-section__empty">Нет студий.</p> : null}
          <div className="studios-section__list">
            {studioState.studios.map((studio) => (
              <StudioRow
                key={studio.id}
                studio={studio}
                isSelected={studio.id === selectedStudioId}
                isActive={studio.id === studioState.activeStudioId}
                onSelect={handleSelect}
                onRename={handleRename}
                onDelete={handleDelete}
              />
            ))}
          </div>
        </>
      ) : null}
    </section>
  );
}
