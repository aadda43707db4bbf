// The documentation view's state: the library's tree, which pane shows (the library or one page),
// the open page, and the transient marks of the screen. Everything resets when the root changes.
import type { DocPage, DocPageNode } from '../model/records';
import type { SaveStatus } from '../editing/pageSaver';

export type LibraryPane = { kind: 'library' } | { kind: 'page'; pageId: string };

export type LibraryState = {
  tree: DocPageNode[];
  treeLoaded: boolean;
  pane: LibraryPane;
  page: DocPage | null;
  pageError: string | null;
  saveStatus: SaveStatus;
  /** A page just created: its title takes the focus, forgotten 1.6 s after it loaded. */
  justCreatedId: string | null;
  treeError: string | null;
  publishPageId: string | null;
  /** The page being moved by picking its new parent. */
  movingPageId: string | null;
  /** Counts user actions on the tree, so a reload that started before one is not applied. */
  treeEpoch: number;
};

export function initial_library_state(firstPageId: string | null = null): LibraryState {
  return {
    tree: [],
    treeLoaded: false,
    pane: firstPageId ? { kind: 'page', pageId: firstPageId } : { kind: 'library' },
    page: null,
    pageError: null,
    saveStatus: 'idle',
    justCreatedId: null,
    treeError: null,
    publishPageId: null,
    movingPageId: null,
    treeEpoch: 0,
  };
}

export type LibraryAction =
  | { type: 'tree-loaded'; tree: DocPageNode[]; epoch: number }
  | { type: 'tree-error'; error: string | null }
  | { type: 'open-library' }
  | { type: 'open-page'; pageId: string }
  | { type: 'page-loaded'; page: DocPage }
  | { type: 'page-failed'; pageId: string; error: string }
  | { type: 'page-created'; node: DocPageNode }
  | { type: 'forget-created' }
  /** The tree changed by the user (move, delete, copy): applied at once, newer than any reload. */
  | { type: 'tree-changed'; tree: DocPageNode[] }
  | { type: 'title-preview'; pageId: string; title: string }
  | { type: 'page-saved'; pageId: string; revision: number; snippet: string | null; title: string }
  | { type: 'page-meta'; pageId: string; title: string; revision: number }
  | { type: 'save-status'; status: SaveStatus }
  | { type: 'open-publish'; pageId: string | null }
  | { type: 'start-move'; pageId: string | null };

function patch_node(tree: DocPageNode[], pageId: string, patch: Partial<DocPageNode>): DocPageNode[] {
  let changed = false;
  const next = tree.map((node) => {
    if (node.id !== pageId) return node;
    changed = true;
    return { ...node, ...patch };
  });
  return changed ? next : tree;
}

export function library_reducer(state: LibraryState, action: LibraryAction): LibraryState {
  switch (action.type) {
    case 'tree-loaded': {
      if (action.epoch !== state.treeEpoch) return state;
      // A page opened and no longer in the tree takes the view back to the library.
      const gone = state.pane.kind === 'page' && action.tree.length > 0 && !action.tree.some((node) => node.id === (state.pane as { pageId: string }).pageId);
      return {
        ...state,
        tree: action.tree,
        treeLoaded: true,
        treeError: null,
        ...(gone ? { pane: { kind: 'library' as const }, page: null, pageError: null } : {}),
      };
    }
    case 'tree-error':
      return { ...state, treeError: action.error };
    case 'open-library':
      return { ...state, pane: { kind: 'library' }, page: null, pageError: null, movingPageId: null };
    case 'open-page':
      if (state.pane.kind === 'page' && state.pane.pageId === action.pageId && state.page?.id === action.pageId) return state;
      return { ...state, pane: { kind: 'page', pageId: action.pageId }, page: null, pageError: null };
    case 'page-loaded': {
      if (state.pane.kind !== 'page' || state.pane.pageId !== action.page.id) return state;
      const { id, revision, title, icon_key } = action.page;
      return { ...state, page: action.page, pageError: null, tree: patch_node(state.tree, id, { revision, title, icon_key }) };
    }
    case 'page-failed':
      if (state.pane.kind !== 'page' || state.pane.pageId !== action.pageId) return state;
      return { ...state, pageError: action.error };
    case 'page-created':
      return {
        ...state,
        tree: [...state.tree.filter((node) => node.id !== action.node.id), action.node],
        treeEpoch: state.treeEpoch + 1,
        pane: { kind: 'page', pageId: action.node.id },
        page: null,
        pageError: null,
        justCreatedId: action.node.id,
      };
    case 'forget-created':
      return state.justCreatedId === null ? state : { ...state, justCreatedId: null };
    case 'tree-changed': {
      const gone = state.pane.kind === 'page' && !action.tree.some((node) => node.id === (state.pane as { pageId: string }).pageId);
      return {
        ...state,
        tree: action.tree,
        treeEpoch: state.treeEpoch + 1,
        ...(gone ? { pane: { kind: 'library' as const }, page: null, pageError: null } : {}),
      };
    }
    case 'title-preview':
      return { ...state, tree: patch_node(state.tree, action.pageId, { title: action.title }) };
    case 'page-saved': {
      const tree = patch_node(state.tree, action.pageId, {
        revision: action.revision,
        title: action.title,
        ...(action.snippet !== null ? { last_edit_snippet: action.snippet } : {}),
      });
      const page = state.page?.id === action.pageId ? { ...state.page, revision: action.revision, title: action.title } : state.page;
      return { ...state, tree, page };
    }
    case 'page-meta': {
      const tree = patch_node(state.tree, action.pageId, { title: action.title, revision: action.revision });
      const page =
        state.page?.id === action.pageId && action.revision >= state.page.revision ? { ...state.page, title: action.title, revision: action.revision } : state.page;
      return tree === state.tree && page === state.page ? state : { ...state, tree, page };
    }
    case 'save-status':
      return state.saveStatus === action.status ? state : { ...state, saveStatus: action.status };
    case 'open-publish':
      return { ...state, publishPageId: action.pageId };
    case 'start-move':
      return { ...state, movingPageId: action.pageId };
  }
}
