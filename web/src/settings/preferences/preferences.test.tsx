// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOKEN_KEY } from '../../session';
import { DEFAULT_PREFERENCES, fetch_preferences, normalize_preferences, patch_preferences, type Preferences } from './preferencesApi';
import { PreferencesStateProvider, usePreferences, type PreferencesApi, type PreferencesContextValue } from './PreferencesProvider';

describe('reading preferences', () => {
  it.each<[string, unknown, Preferences]>([
    ['a full record', { preferences: { hot_workspace_id: 'w', dm_preview_blur: true, pelmar_ui_v2: false } }, { hot_workspace_id: 'w', dm_preview_blur: true, pelmar_ui_v2: false }],
    ['no dm_preview_blur, even with a favourite', { preferences: { hot_workspace_id: 'w' } }, DEFAULT_PREFERENCES],
    ['dm_preview_blur as text', { preferences: { hot_workspace_id: 'w', dm_preview_blur: 'true' } }, DEFAULT_PREFERENCES],
    ['a numeric favourite', { preferences: { hot_workspace_id: 5, dm_preview_blur: false } }, DEFAULT_PREFERENCES],
    ['pelmar_ui_v2 missing', { preferences: { dm_preview_blur: false, pelmar_ui_v2: 'no' } }, DEFAULT_PREFERENCES],
    ['no record', {}, DEFAULT_PREFERENCES],
    ['an array', { preferences: [] }, DEFAULT_PREFERENCES],
    ['nothing', null, DEFAULT_PREFERENCES],
  ])('%s', (_name, answer, expected) => {
    expect(normalize_preferences(answer)).toEqual(expected);
  });
});

describe('preference calls', () => {
  beforeEach(() => localStorage.setItem(TOKEN_KEY, 't'));
  afterEach(() => vi.unstubAllGlobals());

  it('sends only the changed field and reads the answer', async () => {
    const fetchMock = vi.fn(async () => new Response(JSON.stringify({ preferences: { hot_workspace_id: null, dm_preview_blur: false, pelmar_ui_v2: true } })));
    vi.stubGlobal('fetch', fetchMock);
    await patch_preferences({ hot_workspace_id: null });
    const [, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect([init.method, init.body]).toEqual(['PATCH', '{"hot_workspace_id":null}']);
  });

  it.each([
    [{ status: 403, body: '{"error":"FORBIDDEN"}' }, /^FORBIDDEN$/],
    [{ status: 400, body: 'oops' }, 'preferences (400)'],
    [{ status: 200, body: '<html>' }, SyntaxError],
  ])('fails on %o', async (answer, error) => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response(answer.body, { status: answer.status })));
    await expect(fetch_preferences()).rejects.toThrow(error);
  });
});

type Step = { resolve(value: Preferences): void; reject(error: Error): void };

function scripted(): { api: PreferencesApi; fetches: Step[]; patches: Array<Step & { changes: Partial<Preferences> }> } {
  const fetches: Step[] = [];
  const patches: Array<Step & { changes: Partial<Preferences> }> = [];
  return {
    fetches,
    patches,
    api: {
      fetch: () => new Promise((resolve, reject) => void fetches.push({ resolve, reject })),
      patch: (changes) => new Promise((resolve, reject) => void patches.push({ resolve, reject, changes })),
    },
  };
}

const saved = (hot: string | null): Preferences => ({ ...DEFAULT_PREFERENCES, hot_workspace_id: hot });

function Probe({ seen }: { seen: { current: PreferencesContextValue | null } }) {
  const value = usePreferences();
  useEffect(() => {
    seen.current = value;
  });
  return null;
}

function mount(api: PreferencesApi, userId: string | null, authenticated: boolean) {
  const seen: { current: PreferencesContextValue | null } = { current: null };
  const tree = (user: string | null, auth: boolean) => (
    <PreferencesStateProvider userId={user} authenticated={auth} api={api}>
      <Probe seen={seen} />
    </PreferencesStateProvider>
  );
  const view = render(tree(userId, authenticated));
  return { seen, rerender: (user: string | null, auth: boolean) => view.rerender(tree(user, auth)), unmount: view.unmount };
}

describe('PreferencesProvider', () => {
  it('waits for the channel after sign-in: no favourite and not loading', () => {
    const { api, fetches } = scripted();
    const { seen } = mount(api, 'me', false);
    expect(seen.current).toMatchObject({ preferences: null, loading: false, hotWorkspaceId: null });
    expect(fetches).toHaveLength(0);
  });

  it('loads once authenticated, and keeps the defaults when the load fails', async () => {
    const { api, fetches } = scripted();
    const { seen, rerender } = mount(api, 'me', true);
    expect(seen.current!.loading).toBe(true);
    await act(async () => fetches[0].reject(new Error('preferences (500)')));
    expect(seen.current).toMatchObject({ preferences: DEFAULT_PREFERENCES, loading: false });
    rerender(null, true);
    expect(seen.current!.preferences).toBeNull();
  });

  it('drops an answer that a change of user or login has overtaken', async () => {
    const { api, fetches } = scripted();
    const { seen, rerender } = mount(api, 'me', true);
    rerender('me', false);
    await act(async () => fetches[0].resolve(saved('stale')));
    expect(seen.current!.hotWorkspaceId).toBeNull();
    rerender('me', true);
    await act(async () => fetches[1].resolve(saved('fresh')));
    expect(seen.current).toMatchObject({ hotWorkspaceId: 'fresh', loading: false });
  });

  it('shows a new favourite at once and keeps the answer when the save succeeds', async () => {
    const { api, fetches, patches } = scripted();
    const { seen } = mount(api, 'me', true);
    await act(async () => fetches[0].resolve(saved('old')));
    let done!: Promise<void>;
    act(() => {
      done = seen.current!.setHotWorkspaceId('new');
    });
    expect(seen.current!.hotWorkspaceId).toBe('new');
    expect(patches[0].changes).toEqual({ hot_workspace_id: 'new' });
    await act(async () => patches[0].resolve(saved('new')));
    await done;
    expect(seen.current!.hotWorkspaceId).toBe('new');
  });

  it('rolls a refused save back and fails with HOT_WORKSPACE_SAVE_FAILED', async () => {
    const { api, fetches, patches } = scripted();
    const { seen } = mount(api, 'me', true);
    await act(async () => fetches[0].resolve(saved('old')));
    let done!: Promise<void>;
    act(() => {
      done = seen.current!.setHotWorkspaceId('new');
    });
    const outcome = done.catch((error: Error) => error.message);
    await act(async () => patches[0].reject(new Error('Нет соединения с сервером')));
    expect(await outcome).toBe('HOT_WORKSPACE_SAVE_FAILED');
    expect(seen.current!.hotWorkspaceId).toBe('old');
  });

  it('lets a failing earlier save roll back to its own start until the later answer arrives', async () => {
    const { api, fetches, patches } = scripted();
    const { seen } = mount(api, 'me', true);
    await act(async () => fetches[0].resolve(saved('a')));
    act(() => {
      void seen.current!.setHotWorkspaceId('b').catch(() => undefined);
    });
    act(() => {
      void seen.current!.setHotWorkspaceId('c');
    });
    await act(async () => patches[0].reject(new Error('x')));
    expect(seen.current!.hotWorkspaceId).toBe('a');
    await act(async () => patches[1].resolve(saved('c')));
    expect(seen.current!.hotWorkspaceId).toBe('c');
  });

  it('stores nothing after it is gone', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { api, fetches } = scripted();
    const { unmount } = mount(api, 'me', true);
    unmount();
    await act(async () => fetches[0].resolve(saved('late')));
    expect(error).not.toHaveBeenCalled();
    error.mockRestore();
  });
});
