// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useReducer } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ChatProvider, MAIN_AI_BOT_USER_ID, select_selected_conversation, useChat, useChatSelector } from '../messaging';
import { TOKEN_KEY } from '../session';
import {
  SessionResetProvider,
  initial_shell_view,
  shell_view_reducer,
  useSessionResetRegistry,
  type PaneWidths,
  type SessionResetRegistry,
  type ShellView,
} from '../shell';
import { StudiosSection } from './StudiosSection';
import { useStudioServices } from './useStudioServices';

type Row = { id: string; name: string; is_default: boolean; created_at: string };

/** The studio routes over an in-memory list, with the next answer of a route refusable. */
function fake_service() {
  const service = { rows: [] as Row[], refuse: new Map<string, { status: number; error?: string }>(), clock: 0 };
  const studio = (row: Row) => ({ ...row, owner_user_id: 'me', workspace_id: null, updated_at: row.created_at });
  const activate = (id: string) => service.rows.forEach((row) => (row.is_default = row.id === id));
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const method = init.method ?? 'GET';
      const path = new URL(url, 'http://page.test').pathname;
      const key = `${method} ${path.replace(/studios\/[^/]+/, 'studios/:id')}`;
      const refusal = service.refuse.get(key);
      if (refusal) {
        service.refuse.delete(key);
        return new Response(JSON.stringify(refusal.error ? { error: refusal.error } : {}), { status: refusal.status });
      }
      const body = typeof init.body === 'string' ? (JSON.parse(init.body) as { name?: string }) : {};
      const id = decodeURIComponent(path.split('/')[4] ?? '');
      const row = service.rows.find((item) => item.id === id);
      const json = (value: unknown) => new Response(JSON.stringify(value), { status: 200 });
      switch (key) {
        case 'GET /api/studio/studios':
          return json({ studios: service.rows.map(studio) });
        case 'POST /api/studio/studios': {
          const created = { id: `s${service.rows.length + 1}`, name: body.name ?? '', is_default: true, created_at: new Date(Date.UTC(2026, 0, 1, 0, 0, ++service.clock)).toISOString() };
          service.rows.push(created);
          activate(created.id);
          return json({ studio: studio(created) });
        }
        case 'POST /api/studio/studios/:id/select':
          if (!row) return new Response('{"error":"NOT_FOUND"}', { status: 404 });
          activate(row.id);
          return json({ studio: studio(row) });
        case 'PATCH /api/studio/studios/:id':
          if (row) row.name = body.name ?? row.name;
          return json({ studio: studio(row!) });
        case 'DELETE /api/studio/studios/:id': {
          service.rows = service.rows.filter((item) => item !== row);
          if (row?.is_default && service.rows.length) activate(service.rows[service.rows.length - 1].id);
          return json({ ok: true });
        }
      }
      return new Response('{"error":"NOT_FOUND"}', { status: 404 });
    }),
  );
  return service;
}

const widths = { sidebarWidth: 220, topicRailWidth: 320 } as unknown as PaneWidths;
let lastView: ShellView = initial_shell_view();
let resets: SessionResetRegistry | null = null;
let studio: ReturnType<typeof useChat> | null = null;

function Harness({ isNarrow = false }: { isNarrow?: boolean }) {
  const [view, navigate] = useReducer(shell_view_reducer, undefined, initial_shell_view);
  lastView = view;
  resets = useSessionResetRegistry();
  studio = useChat();
  const selection = useChatSelector(select_selected_conversation);
  return (
    <>
      <output data-testid="selection">{selection?.kind === 'dm' ? selection.peerId : ''}</output>
      <StudiosSection isNarrow={isNarrow} isSignedIn isContentOpen={false} view={view} navigate={navigate} widths={widths} />
    </>
  );
}

function mount(isNarrow = false) {
  return render(
    <SessionResetProvider>
      <ChatProvider useServices={useStudioServices}>
        <Harness isNarrow={isNarrow} />
      </ChatProvider>
    </SessionResetProvider>,
  );
}

const rows = () => screen.queryAllByRole('button').filter((element) => element.classList.contains('studio-row'));
const names = () => rows().map((row) => row.querySelector('.studio-row__name')?.textContent);
const active = () => rows().find((row) => row.dataset.active === 'true')?.querySelector('.studio-row__name')?.textContent;

function open_menu(title: string) {
  fireEvent.click(screen.getByTitle(title));
}

async function create(name: string) {
  open_menu('Меню раздела Студии');
  fireEvent.click(screen.getByText('Новая студия'));
  fireEvent.change(screen.getByPlaceholderText('название студии…'), { target: { value: name } });
  fireEvent.click(screen.getByText('OK'));
  await waitFor(() => expect(names()).toContain(name));
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(TOKEN_KEY, 'token-1');
  lastView = initial_shell_view();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('StudiosSection', () => {
  it('loads quietly, says when there is none, and creating one makes it active and opens the bot chat for it', async () => {
    const service = fake_service();
    mount();
    expect(await screen.findByText('Нет студий.')).toBeTruthy();
    await create('<b>Портреты</b>');
    expect(screen.queryByText('Нет студий.')).toBeNull();
    expect(screen.queryByPlaceholderText('название студии…')).toBeNull();
    expect(active()).toBe('<b>Портреты</b>');
    expect(document.querySelector('.studio-row b')).toBeNull();
    expect(within(rows()[0]).getByText('СТУДИЯ')).toBeTruthy();
    expect(rows()[0].querySelector('img')?.getAttribute('src')).toBe('/avatars/vessa_studio.jpg');
    expect(screen.getByTestId('selection').textContent).toBe(MAIN_AI_BOT_USER_ID);
    expect(lastView.selectedStudioId).toBe(service.rows[0].id);
  });

  it('choosing another studio moves the active mark; a refused choice shows its text and reloads', async () => {
    const service = fake_service();
    mount();
    await create('Первая');
    await create('Вторая');
    expect(active()).toBe('Вторая');
    fireEvent.click(screen.getByText('Первая'));
    await waitFor(() => expect(lastView.selectedStudioId).toBe('s1'));
    expect(active()).toBe('Первая');
    expect(service.rows.find((row) => row.is_default)?.id).toBe('s1');

    service.refuse.set('POST /api/studio/studios/:id/select', { status: 500 });
    fireEvent.click(screen.getByText('Вторая'));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'studio select (500)');
    // The reload puts the mark back where the service has it.
    await waitFor(() => expect(active()).toBe('Первая'));
  });

  it('renames through the prompt and deletes after the confirmation, showing the studio active afterwards', async () => {
    const service = fake_service();
    mount();
    await create('Первая');
    await create('Вторая');
    const prompt = vi.spyOn(window, 'prompt').mockReturnValue('  Эскизы ');
    open_menu('Действия: Вторая');
    fireEvent.click(screen.getByText('Переименовать'));
    expect(prompt).toHaveBeenCalledWith('Название студии', 'Вторая');
    await waitFor(() => expect(names()).toEqual(['Первая', 'Эскизы']));

    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    open_menu('Действия: Эскизы');
    fireEvent.click(screen.getByText('Удалить'));
    expect(confirm).toHaveBeenCalledWith('Удалить студию?\n\nВсе ваши изображения пропадут навсегда.');
    expect(service.rows).toHaveLength(2);
    open_menu('Действия: Эскизы');
    fireEvent.click(screen.getByText('Удалить'));
    await waitFor(() => expect(names()).toEqual(['Первая']));
    expect(active()).toBe('Первая');
    await waitFor(() => expect(lastView.selectedStudioId).toBe('s1'));
  });

  it('shows a refused creation in the section and keeps the typed name', async () => {
    const service = fake_service();
    service.refuse.set('POST /api/studio/studios', { status: 409, error: 'TOO_MANY_STUDIOS' });
    mount();
    open_menu('Меню раздела Студии');
    fireEvent.click(screen.getByText('Новая студия'));
    const field = screen.getByPlaceholderText('название студии…') as HTMLInputElement;
    expect(field.maxLength).toBe(128);
    fireEvent.change(field, { target: { value: 'Лишняя' } });
    fireEvent.click(screen.getByText('OK'));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'TOO_MANY_STUDIOS');
    expect(field.value).toBe('Лишняя');
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(screen.queryByPlaceholderText('название студии…')).toBeNull();
  });

  it('on the narrow layout folds, and "Новая студия" unfolds it', async () => {
    fake_service();
    mount(true);
    await screen.findByText('Нет студий.');
    act(() => void fireEvent.click(screen.getByText('// СТУДИИ')));
    expect(screen.queryByText('Нет студий.')).toBeNull();
    open_menu('Меню раздела Студии');
    fireEvent.click(screen.getByText('Новая студия'));
    expect(screen.getByPlaceholderText('название студии…')).toBeTruthy();
  });

  it('empties at sign-out, and setting the mode removes the mode a former version stored', async () => {
    fake_service();
    mount();
    await create('Первая');
    localStorage.setItem('quen.studio.mode.v1', '1');
    act(() => studio?.dispatchStudio?.({ type: 'studio-set-mode', studioMode: true }));
    expect(localStorage.getItem('quen.studio.mode.v1')).toBeNull();
    expect(studio?.studioState?.studioMode).toBe(true);
    await act(() => resets!.trigger());
    expect(names()).toEqual([]);
    expect(screen.getByText('Нет студий.')).toBeTruthy();
    expect(studio?.studioState).toMatchObject({ studioMode: false, activeStudioId: null, studios: [] });
  });
});
