// The documentation view of one library: the page tree beside the open page or the library pane
// (wide), or the pane with a bottom bar and the tree in a sheet (narrow); search, publishing,
// moves and the page menu.
import { lazy, Suspense, useCallback, useEffect, useMemo, useState } from 'react';
import { useTheme } from '../../shell';
import { DropdownMenu, type DropdownMenuItem } from '../../ui';
import type { DocPageEditorProps } from '../editing/DocPageEditor';
import { doc_root_key, shown_title, type DocRoot } from '../model/records';
import { PublishDialog } from '../publish/PublishDialog';
import { RecentPane } from '../recent/RecentPane';
import { SearchSheet, type SearchHitTarget } from '../search/SearchSheet';
import { add_recent_page } from '../search/searchStore';
import { read_expanded, with_ancestors, write_expanded } from '../tree/expandedPages';
import { PageTree } from '../tree/PageTree';
import { TreeFilter } from '../tree/TreeFilter';
import { ancestors_of, doc_path_label, index_tree, last_child_position } from '../tree/treeModel';
import { visible_rows } from '../tree/visibleRows';
import { useLibrary } from './useLibrary';
import './docs.css';

const load_editor = () => import('../editing/DocPageEditor');
const DocPageEditor = lazy(() => load_editor().then((module) => ({ default: module.DocPageEditor })));

const DELETE_QUESTION = 'Удалить страницу и вложенные?';

export type DocsViewProps = {
  root: DocRoot;
  title: string;
  /** The eyebrow above the title: the workspace's name, or the vault's kind. */
  eyebrow: string;
  isNarrow: boolean;
  onBack(): void;
  /** The page a deep link asked for, opened first. */
  firstPageId: string | null;
  onFirstPageHandled(): void;
  /** The library's own menu (topics: privacy, AI, rename, delete). */
  libraryMenu?: DropdownMenuItem[];
  /** The page's deep link (pages of a topic), or null. */
  deepLinkOf(pageId: string): string | null;
  /** A search hit in another documentation topic of the workspace. */
  onOpenInTopic?(topicId: string, pageId: string): void;
  topicCount?: number;
};

export function DocsView(props: DocsViewProps) {
  const { root, isNarrow } = props;
  const [state, actions] = useLibrary(root, props.firstPageId);
  const { themeId } = useTheme();
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => read_expanded(root));
  const [filterOpen, setFilterOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const [treeSheetOpen, setTreeSheetOpen] = useState(false);
  const [recentKey, setRecentKey] = useState(0);
  const rootKey = doc_root_key(root);
  // A page just created takes the focus in its title once its editor is there, however long the
  // editor's module takes to arrive; the module starts loading with the library.
  const [focusTitleOf, setFocusTitleOf] = useState<string | null>(null);
  useEffect(() => {
    if (state.justCreatedId) setFocusTitleOf(state.justCreatedId);
  }, [state.justCreatedId]);
  useEffect(() => {
    void load_editor().catch(() => undefined);
  }, []);

  // A deep link's page: opened first, or at once when the link arrives while the library is open.
  const { onFirstPageHandled, firstPageId } = props;
  useEffect(() => {
    if (!firstPageId) return;
    actions.openPage(firstPageId);
    onFirstPageHandled();
  }, [firstPageId, onFirstPageHandled, actions]);

  const index = useMemo(() => index_tree(state.tree), [state.tree]);
  const rows = useMemo(() => visible_rows(index, expanded), [index, expanded]);
  const openId = state.pane.kind === 'page' ? state.pane.pageId : null;

  // A selected page shows with its ancestors open.
  useEffect(() => {
    if (!openId || !index.byId.has(openId)) return;
    setExpanded((current) => {
      const next = with_ancestors(current, ancestors_of(index, openId).map((node) => node.id));
      if (next !== current) write_expanded(root, next);
      return next;
    });
  }, [openId, index, root]);

  const toggle = useCallback(
    (pageId: string) =>
      setExpanded((current) => {
        const next = new Set(current);
        if (next.has(pageId)) next.delete(pageId);
        else next.add(pageId);
        write_expanded(root, next);
        return next;
      }),
    [root],
  );

  const expand = useCallback(
    (pageId: string) =>
      setExpanded((current) => {
        if (current.has(pageId)) return current;
        const next = new Set(current).add(pageId);
        write_expanded(root, next);
        return next;
      }),
    [root],
  );

  const openPage = useCallback(
    (pageId: string) => {
      actions.openPage(pageId);
      setFilterOpen(false);
      setTreeSheetOpen(false);
    },
    [actions],
  );

  const deletePage = useCallback(
    (pageId: string) => {
      if (window.confirm(DELETE_QUESTION)) void actions.deletePage(pageId);
    },
    [actions],
  );

  const pickTarget = (parentId: string | null) => {
    const moving = state.movingPageId;
    if (!moving) return;
    if (parentId) expand(parentId);
    void actions.movePage(moving, { parentId, position: last_child_position(index, parentId, moving) });
  };

  const openSearchHit = (target: SearchHitTarget) => {
    setSearchOpen(false);
    const own = root.kind === 'workspace' ? root.topicId : null;
    if (target.topicId && own && target.topicId !== own && props.onOpenInTopic) props.onOpenInTopic(target.topicId, target.pageId);
    else openPage(target.pageId);
  };

  const page = state.page;
  const pageNode = openId ? index.byId.get(openId) ?? null : null;
  const onSaved = useCallback<DocPageEditorProps['onSaved']>(
    (saved) => {
      if (!page) return;
      actions.pageSaved(page.id, saved);
      void add_recent_page(rootKey, {
        id: page.id,
        title: saved.title,
        at: Date.now(),
        pathLabel: doc_path_label(index, page.id),
        themeId: root.kind === 'workspace' ? root.topicId : null,
        themeName: root.kind === 'workspace' ? props.title : null,
        via: 'edit',
      }).catch(() => undefined);
    },
    // The saved page is the one the editor was made for; its id keys the editor.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [page?.id, actions, rootKey, index, root, props.title],
  );

  const pageMenu: DropdownMenuItem[] = openId
    ? [
        ...(props.deepLinkOf(openId)
          ? [{ id: 'copy', label: 'Скопировать ссылку', onSelect: () => void navigator.clipboard.writeText(props.deepLinkOf(openId)!).catch(() => undefined) }]
          : []),
        { id: 'publish', label: 'Опубликовать / настройки публикации', onSelect: () => actions.openPublish(openId) },
        { id: 'move', label: 'Переместить в…', onSelect: () => actions.startMove(openId) },
        { id: 'duplicate', label: 'Дублировать', onSelect: () => void actions.duplicatePage(openId) },
        { id: 'delete', label: 'Удалить', danger: true, onSelect: () => deletePage(openId) },
      ]
    : [];

  const movingNode = state.movingPageId ? index.byId.get(state.movingPageId) ?? null : null;
  const tree = (
    <>
      {movingNode && !isNarrow ? (
        <div className="doc-move-bar" role="status">
          <span>Переместить в папку — нажмите на страницу</span>
          <button type="button" onClick={() => pickTarget(null)}>
            В корень
          </button>
          <button type="button" onClick={() => actions.startMove(null)}>
            Отмена
          </button>
        </div>
      ) : null}
      <PageTree
        index={index}
        rows={rows}
        expanded={expanded}
        selectedId={openId}
        movingId={state.movingPageId}
        onPickTarget={(pageId) => pickTarget(pageId)}
        onOpen={openPage}
        onToggle={toggle}
        onCreateChild={(pageId) => void actions.createPage(pageId)}
        onPublish={(pageId) => actions.openPublish(pageId)}
        onDuplicate={(pageId) => void actions.duplicatePage(pageId)}
        onDelete={deletePage}
        onMove={(pageId, to) => {
          // A page dropped into another shows where it went.
          if (to.parentId) expand(to.parentId);
          void actions.movePage(pageId, to);
        }}
      />
      {state.treeLoaded && state.tree.length === 0 ? <p className="doc-tree-column__empty">Нет страниц</p> : null}
    </>
  );

  return (
    <div className={`documentation-view${isNarrow ? ' documentation-view--narrow' : ''}`}>
      <header className="documentation-view__header">
        <button type="button" className="documentation-view__back" aria-label="Назад" onClick={props.onBack}>
          ←
        </button>
        <div className="documentation-view__heading">
          <span className="documentation-view__eyebrow">{props.eyebrow}</span>
          <h1 className="documentation-view__title">{props.title}</h1>
        </div>
        <span className="documentation-view__status" role="status">
          {state.saveStatus === 'saving' ? 'Сохранение…' : state.saveStatus === 'saved' ? 'Сохранено' : ''}
        </span>
        {!isNarrow ? (
          <button type="button" className="documentation-view__search" onClick={() => setSearchOpen(true)}>
            Поиск
          </button>
        ) : null}
        {props.libraryMenu && props.libraryMenu.length > 0 ? <DropdownMenu items={props.libraryMenu} title="Меню библиотеки" menuLabel="Меню библиотеки" /> : null}
      </header>
      {state.treeError ? (
        <p className="documentation-view__error" role="alert">
          {state.treeError}
        </p>
      ) : null}
      <div className="documentation-view__body">
        {!isNarrow ? (
          <aside className="doc-tree-column" aria-label="Дерево страниц">
            <div className="doc-tree-column__toolbar">
              <button type="button" onClick={() => void actions.createPage(null)}>
                Новая страница
              </button>
              <button type="button" aria-label="Поиск по названиям страниц" aria-pressed={filterOpen} onClick={() => setFilterOpen((open) => !open)}>
                ⌕
              </button>
            </div>
            {filterOpen ? <TreeFilter index={index} tree={state.tree} onOpen={openPage} onClose={() => setFilterOpen(false)} /> : null}
            {tree}
          </aside>
        ) : null}
        <main className="documentation-view__content">
          {state.pane.kind === 'library' ? (
            <RecentPane root={root} onOpen={openPage} reloadKey={recentKey} />
          ) : (
            <div className="documentation-view__page">
              {pageMenu.length > 0 && page ? (
                <div className="documentation-view__page-bar">
                  <DropdownMenu items={pageMenu} title="Меню страницы" menuLabel="Меню страницы" />
                </div>
              ) : null}
              {state.pageError ? <p className="documentation-view__note">Не удалось загрузить страницу: {state.pageError}</p> : null}
              {!state.pageError && !page ? <p className="documentation-view__note">Загрузка страницы…</p> : null}
              {page ? (
                <Suspense fallback={<p className="documentation-view__note">Загрузка редактора…</p>}>
                  <DocPageEditor
                    key={page.id}
                    pageId={page.id}
                    initialTitle={page.title}
                    initialContent={page.content_json}
                    revision={pageNode?.revision ?? page.revision}
                    readOnly={false}
                    deepLink={props.deepLinkOf(page.id)}
                    isNarrow={isNarrow}
                    focusTitle={focusTitleOf === page.id}
                    theme={themeId === 'vessa' ? 'light' : 'dark'}
                    tree={state.tree}
                    onTitlePreview={(title) => actions.previewTitle(page.id, title)}
                    onSaveError={(lastSavedTitle) => {
                      actions.previewTitle(page.id, lastSavedTitle);
                      actions.setTreeError('Не удалось сохранить страницу');
                    }}
                    onSaved={onSaved}
                    onSaveStatus={actions.setSaveStatus}
                    onOpenPage={openPage}
                  />
                </Suspense>
              ) : null}
            </div>
          )}
        </main>
      </div>
      {isNarrow ? (
        <nav className="documentation-view__bottom-bar" aria-label="Библиотека">
          <button
            type="button"
            onClick={() => {
              actions.openLibrary();
              setRecentKey((n) => n + 1);
            }}
          >
            БИБЛИОТЕКА
          </button>
          <button type="button" onClick={() => setTreeSheetOpen(true)}>
            ДЕРЕВО
          </button>
          <button type="button" onClick={() => setSearchOpen(true)}>
            ПОИСК
          </button>
          <button type="button" onClick={() => void actions.createPage(openId)}>
            СОЗДАТЬ
          </button>
        </nav>
      ) : null}
      {isNarrow && (treeSheetOpen || movingNode) ? (
        <div className="doc-tree-sheet" role="dialog" aria-label="Страницы">
          <div className="doc-tree-sheet__head">
            <h2>{movingNode ? `Переместить „${shown_title(movingNode.title.trim())}“ в:` : `Страницы ${state.tree.length}`}</h2>
            {movingNode ? (
              <>
                <button type="button" onClick={() => pickTarget(null)}>
                  В корень библиотеки
                </button>
                <button type="button" onClick={() => actions.startMove(null)}>
                  Отмена
                </button>
              </>
            ) : (
              <>
                <button type="button" onClick={() => void actions.createPage(null)}>
                  + Новая страница
                </button>
                <button type="button" aria-label="Закрыть" onClick={() => setTreeSheetOpen(false)}>
                  ×
                </button>
              </>
            )}
          </div>
          {tree}
        </div>
      ) : null}
      {searchOpen ? (
        <SearchSheet
          root={root}
          topicName={root.kind === 'workspace' ? props.title : null}
          topicCount={props.topicCount ?? 1}
          onOpen={openSearchHit}
          onClose={() => setSearchOpen(false)}
        />
      ) : null}
      {state.publishPageId ? (
        <PublishDialog pageId={state.publishPageId} onChanged={() => void actions.reloadTree()} onClose={() => actions.openPublish(null)} />
      ) : null}
    </div>
  );
}
