// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOKEN_KEY } from '../session';
import { raise_workspace_list_epoch } from './listEpochs';
import { useWorkspaceList } from './useWorkspaceList';
import { create_workspace } from './workspaceApi';
import { append_to_workspace_list_cache, clear_workspace_list_cache, read_workspace_list_cache, replace_workspace_list_cache, workspace_list_generation } from './workspaceListCache';
import { normalize_workspace, type Workspace } from './records';

const wire = (id: string, extra: Record<string, unknown> = {}) => ({ id, name: id.toUpperCase(), role: 'owner', created_at: 1, ...extra });
const ws = (id: string, extra: Partial<Workspace> = {}): Workspace => ({ ...normalize_workspace(wire(id))!, ...extra });
const ids = (list: readonly Workspace[]) => list.map((item) => item.id);

/** The service: list answers wait until the test releases them; creations answer at once. */
function held_service() {
  const lists: Array<(workspaces: unknown[]) => void> = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (_url: string, init: RequestInit = {}) => {
      if ((init.method ?? 'GET') === 'POST') {
        const { name } = JSON.parse(String(init.body)) as { name: string };
        return new Response(JSON.stringify({ workspace: wire(name) }), { status: 200 });
      }
      const workspaces = await new Promise<unknown[]>((resolve) => lists.push(resolve));
      return new Response(JSON.stringify({ workspaces }), { status: 200 });
    }),
  );
  return lists;
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(TOKEN_KEY, 'token-1');
  clear_workspace_list_cache();
});
afterEach(() => vi.unstubAllGlobals());

describe('a workspace created while the list loads', () => {
  it('stays listed, and cached, when the answer made before its creation arrives', async () => {
    const lists = held_service();
    const { result } = renderHook(() => useWorkspaceList('u1'));
    await vi.waitFor(() => expect(lists).toHaveLength(1));

    await act(() => create_workspace('fresh'));
    expect(ids(result.current.workspaces)).toEqual(['fresh']);

    await act(async () => lists[0]([wire('old')]));
    await vi.waitFor(() => expect(result.current.loading).toBe(false));
    expect(ids(result.current.workspaces)).toEqual(['old', 'fresh']);
    expect(ids(read_workspace_list_cache().workspaces)).toEqual(['old', 'fresh']);

    // A later load speaks for the server again: it lists the workspace once, as the server has it.
    act(() => raise_workspace_list_epoch());
    await vi.waitFor(() => expect(lists).toHaveLength(2));
    await act(async () => lists[1]([wire('old'), wire('fresh', { unread_count: 4 })]));
    await vi.waitFor(() => expect(result.current.workspaces.find((item) => item.id === 'fresh')?.unread_count).toBe(4));
    expect(ids(result.current.workspaces)).toEqual(['old', 'fresh']);
  });
});

describe('settling a loaded list against local creations', () => {
  it.each([
    ['created after the load began and missing from the answer: kept at the end', 'after', [ws('a')], ['a', 'new']],
    ['created after the load began and in the answer: listed once, where the answer has it', 'after', [ws('new'), ws('a')], ['new', 'a']],
    ['created before the load began and missing from the answer: gone, as the server says', 'before', [ws('a')], ['a']],
  ] as const)('%s', (_case, created, answer, expected) => {
    replace_workspace_list_cache([ws('a')]);
    if (created === 'before') append_to_workspace_list_cache(ws('new'));
    const since = workspace_list_generation();
    if (created === 'after') append_to_workspace_list_cache(ws('new'));
    expect(ids(replace_workspace_list_cache(answer, since))).toEqual(expected);
    expect(ids(read_workspace_list_cache().workspaces)).toEqual(expected);
  });
});
