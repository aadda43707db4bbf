// The documentation view's data: the tree of the root's library, the open page, live page meta,
// and the tree's changes (create, duplicate, delete, move) with their optimistic steps.
import { useCallback, useEffect, useMemo, useReducer, useRef } from 'react';
import { useAppEvent, type DocsPageMeta } from '../../shell';
import {
  create_doc_page,
  delete_doc_page,
  load_doc_page,
  load_doc_tree,
  move_doc_page,
  save_doc_page,
} from '../model/docsApi';
import { numeric, shown_title, type DocPageNode, type DocRoot } from '../model/records';
import { notify_page_revision } from '../editing/pageSaver';
import { descendant_ids, index_tree, with_move, type DropTarget } from '../tree/treeModel';
import { initial_library_state, library_reducer, type LibraryState } from './libraryState';

const FORGET_CREATED_MS = 1600;

function error_text(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The meta event's page when it belongs to this root. */
function meta_for(root: DocRoot, detail: DocsPageMeta): { pageId: string; title: string; revision: number } | null {
  const ours =
    root.kind === 'workspace'
      ? detail.kind === 'workspace' && detail.workspace_id === root.workspaceId && detail.topic_id === root.topicId
      : detail.kind === 'vault' && detail.vault_id === root.vaultId;
  if (!ours || typeof detail.title !== 'string') return null;
  const revision = numeric(detail.revision, NaN);
  return Number.isFinite(revision) ? { pageId: detail.page_id, title: detail.title, revision } : null;
}

export type LibraryActions = {
  openLibrary(): void;
  openPage(pageId: string): void;
  reloadTree(): Promise<void>;
  createPage(parentId: string | null): Promise<void>;
  duplicatePage(pageId: string): Promise<void>;
  deletePage(pageId: string): Promise<void>;
  movePage(pageId: string, to: DropTarget): Promise<void>;
  previewTitle(pageId: string, title: string): void;
  pageSaved(pageId: string, saved: { revision: number; last_edit_snippet: string | null; title: string }): void;
  setSaveStatus(status: LibraryState['saveStatus']): void;
  openPublish(pageId: string | null): void;
  startMove(pageId: string | null): void;
  setTreeError(error: string | null): void;
};

export function useLibrary(root: DocRoot, firstPageId: string | null): [LibraryState, LibraryActions] {
  const [state, dispatch] = useReducer(library_reducer, firstPageId, initial_library_state);
  const stateRef = useRef(state);
  stateRef.current = state;
  const rootRef = useRef(root);
  rootRef.current = root;

  const reloadTree = useCallback(async () => {
    const epoch = stateRef.current.treeEpoch;
    const asked = rootRef.current;
    try {
      const tree = await load_doc_tree(asked);
      if (rootRef.current === asked) dispatch({ type: 'tree-loaded', tree, epoch });
    } catch (error) {
      if (rootRef.current === asked) dispatch({ type: 'tree-error', error: error_text(error) });
    }
  }, []);

  useEffect(() => {
    void reloadTree();
  }, [reloadTree]);

  const pageId = state.pane.kind === 'page' ? state.pane.pageId : null;
  useEffect(() => {
    if (!pageId) return;
    const controller = new AbortController();
    load_doc_page(pageId, controller.signal).then(
      (page) => {
        if (!controller.signal.aborted) dispatch({ type: 'page-loaded', page });
      },
      (error: unknown) => {
        if (!controller.signal.aborted) dispatch({ type: 'page-failed', pageId, error: error_text(error) });
      },
    );
    return () => controller.abort();
  }, [pageId]);

  const justCreated = state.justCreatedId;
  const createdLoaded = justCreated !== null && state.page?.id === justCreated;
  useEffect(() => {
    if (!createdLoaded) return;
    const timer = setTimeout(() => dispatch({ type: 'forget-created' }), FORGET_CREATED_MS);
    return () => clearTimeout(timer);
  }, [createdLoaded]);

  useAppEvent('quen:docs-page-meta', (detail) => {
    const meta = meta_for(rootRef.current, detail);
    if (!meta) return;
    dispatch({ type: 'page-meta', ...meta });
    notify_page_revision(meta.pageId, meta.revision);
  });

  const actions = useMemo<LibraryActions>(() => {
    const fail = (error: unknown) => dispatch({ type: 'tree-error', error: error_text(error) });
    return {
      openLibrary: () => dispatch({ type: 'open-library' }),
      openPage: (id) => dispatch({ type: 'open-page', pageId: id }),
      reloadTree,
      async createPage(parentId) {
        try {
          const node = await create_doc_page(rootRef.current, parentId ? { parentId } : {});
          dispatch({ type: 'page-created', node });
        } catch (error) {
          fail(error);
        }
      },
      async duplicatePage(id) {
        try {
          const source = await load_doc_page(id);
          const copy = await create_doc_page(rootRef.current, { parentId: source.parent_id, position: source.position + 1 });
          const title = `Копия — ${shown_title(source.title)}`;
          const content = Array.isArray(source.content_json) ? source.content_json : [];
          const saved = await save_doc_page(copy.id, copy.revision, { title, icon_key: source.icon_key, content_json: content });
          if (saved.kind === 'saved') {
            const node: DocPageNode = { ...copy, title, icon_key: source.icon_key, revision: saved.revision };
            dispatch({ type: 'tree-changed', tree: [...stateRef.current.tree, node] });
          }
          await reloadTree();
          dispatch({ type: 'open-page', pageId: copy.id });
        } catch (error) {
          fail(error);
        }
      },
      async deletePage(id) {
        try {
          await delete_doc_page(id);
          const gone = descendant_ids(index_tree(stateRef.current.tree), id);
          gone.add(id);
          dispatch({ type: 'tree-changed', tree: stateRef.current.tree.filter((node) => !gone.has(node.id)) });
        } catch (error) {
          fail(error);
        }
      },
      async movePage(id, to) {
        const before = stateRef.current.tree;
        dispatch({ type: 'tree-changed', tree: with_move(before, id, to) });
        dispatch({ type: 'start-move', pageId: null });
        try {
          const result = await move_doc_page(id, to.parentId, to.position);
          if (result === 'cycle') dispatch({ type: 'tree-changed', tree: before });
        } catch (error) {
          dispatch({ type: 'tree-changed', tree: before });
          fail(error);
        }
        // The service may have spread the siblings apart: take its positions.
        await reloadTree();
      },
      previewTitle: (id, title) => dispatch({ type: 'title-preview', pageId: id, title }),
      pageSaved: (id, saved) => dispatch({ type: 'page-saved', pageId: id, revision: saved.revision, snippet: saved.last_edit_snippet, title: saved.title }),
      setSaveStatus: (status) => dispatch({ type: 'save-status', status }),
      openPublish: (id) => dispatch({ type: 'open-publish', pageId: id }),
      startMove: (id) => dispatch({ type: 'start-move', pageId: id }),
      setTreeError: (error) => dispatch({ type: 'tree-error', error }),
    };
  }, [reloadTree]);

  return [state, actions];
}
