// @vitest-environment jsdom
// The plan block against the real REST wrappers over a scripted service: who sees what, the AI
// switch, one payment at a time with the bank's question, and a payment link that is not http(s).
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOKEN_KEY } from '../../session';
import { WorkspacePlanBlock } from './WorkspacePlanBlock';

type Reply = { status: number; body?: unknown };
type Sent = { method: string; path: string; body: unknown };

const FREE = { subscription: { tier: 'free', monthly_used: 3, monthly_limit: 50, ai_enabled: false } };
const TEAM = { subscription: { tier: 'team', monthly_used: 3, monthly_limit: 1000, ai_enabled: false } };
const BANK = 'https://127.0.0.1:8788/__fake/sbp/p-1';

/** Answers by "METHOD path"; a function answer may be held by returning a promise. */
function scripted_service(routes: Record<string, Reply | Reply[] | (() => Promise<Reply>)>) {
  const sent: Sent[] = [];
  const served = new Map<string, number>();
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const method = init.method ?? 'GET';
      const path = new URL(url, 'http://page.test').pathname;
      sent.push({ method, path, body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined });
      const key = `${method} ${path}`;
      const route = routes[key];
      const turn = served.get(key) ?? 0;
      served.set(key, turn + 1);
      const reply = typeof route === 'function' ? await route() : Array.isArray(route) ? route[Math.min(turn, route.length - 1)] : route;
      if (!reply) return new Response('{"error":"NOT_FOUND"}', { status: 404 });
      return new Response(JSON.stringify(reply.body ?? {}), { status: reply.status });
    }),
  );
  return sent;
}

function held() {
  let release!: (reply: Reply) => void;
  const reply = new Promise<Reply>((resolve) => (release = resolve));
  return { answer: () => reply, release };
}

const PLAN_PATH = 'GET /api/workspaces/w-1/subscription';
const PATCH_PATH = 'PATCH /api/workspaces/w-1';
const PAY_PATH = 'POST /api/workspaces/w-1/subscription/pay';

async function show(role: string, extra: { confirm?: (text: string) => boolean; openLink?: (url: string) => void; onAiSwitched?: () => void } = {}) {
  const confirm = vi.fn(extra.confirm ?? (() => true));
  const openLink = vi.fn(extra.openLink ?? (() => undefined));
  await act(async () => {
    render(<WorkspacePlanBlock workspaceId="w-1" role={role} confirm={confirm} openLink={openLink} onAiSwitched={extra.onAiSwitched} />);
  });
  return { confirm, openLink };
}

const line = () => document.querySelector('.workspace-plan__line')?.textContent ?? null;
const aiBox = () => screen.queryByRole('checkbox', { name: 'Вирт ¤ в пространстве' }) as HTMLInputElement | null;
const payButton = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(TOKEN_KEY, 'token-1');
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('who sees the plan block', () => {
  it.each([
    ['owner', true, ['Оплатить тариф Team', 'Оплатить тариф Pro']],
    ['admin', true, []],
  ] as const)('%s: the switch and the line, pay buttons %j', async (role, switchShown, buttons) => {
    scripted_service({ [PLAN_PATH]: { status: 200, body: FREE } });
    await show(role);
    expect(aiBox() !== null).toBe(switchShown);
    expect(line()).toBe('Тариф: free — запросы 3/50 за месяц');
    expect(screen.queryAllByRole('button').map((button) => button.textContent)).toEqual(buttons);
  });

  it.each(['member', 'bot', ''])('the role %o sees nothing and loads nothing', async (role) => {
    const sent = scripted_service({ [PLAN_PATH]: { status: 200, body: FREE } });
    await show(role);
    expect(document.querySelector('.workspace-plan')).toBeNull();
    expect(sent).toEqual([]);
  });

  it.each([
    ['a refusal', { status: 403, body: { error: 'NOT_MEMBER' } }],
    ['an answer without the plan', { status: 200, body: {} }],
  ])('%s hides the block', async (_name, reply) => {
    scripted_service({ [PLAN_PATH]: reply });
    await show('owner');
    expect(document.querySelector('.workspace-plan')).toBeNull();
  });
});

describe('the AI switch', () => {
  it('sends the workspace change and shows the answer; the member list is told', async () => {
    const sent = scripted_service({ [PLAN_PATH]: { status: 200, body: FREE }, [PATCH_PATH]: { status: 200, body: { name: 'Команда', ai_enabled: true } } });
    const onAiSwitched = vi.fn();
    await show('admin', { onAiSwitched });
    await act(async () => fireEvent.click(aiBox()!));
    expect(sent.filter((call) => call.method === 'PATCH')).toEqual([{ method: 'PATCH', path: '/api/workspaces/w-1', body: { ai_enabled: true } }]);
    expect(aiBox()!.checked).toBe(true);
    expect(onAiSwitched).toHaveBeenCalledTimes(1);
  });

  it('a refusal is shown and leaves the box as it was; one change at a time', async () => {
    const refusal = held();
    const sent = scripted_service({ [PLAN_PATH]: { status: 200, body: FREE }, [PATCH_PATH]: refusal.answer });
    const onAiSwitched = vi.fn();
    await show('owner', { onAiSwitched });
    await act(async () => fireEvent.click(aiBox()!));
    expect(aiBox()!.disabled).toBe(true);
    expect(aiBox()!.checked).toBe(false);
    fireEvent.click(aiBox()!);
    await act(async () => refusal.release({ status: 403, body: { error: 'FORBIDDEN_ADMIN' } }));
    expect(sent.filter((call) => call.method === 'PATCH')).toHaveLength(1);
    expect(screen.getByRole('alert').textContent).toBe('Недостаточно прав для этого действия.');
    expect(aiBox()!.checked).toBe(false);
    expect(aiBox()!.disabled).toBe(false);
    expect(onAiSwitched).not.toHaveBeenCalled();
  });
});

describe('paying for a plan', () => {
  it('one payment at a time: the pressed button waits, the bank question, the link, the plan again', async () => {
    const payment = held();
    const sent = scripted_service({ [PLAN_PATH]: [{ status: 200, body: FREE }, { status: 200, body: TEAM }], [PAY_PATH]: payment.answer });
    const { confirm, openLink } = await show('owner');
    await act(async () => fireEvent.click(payButton('Оплатить тариф Team')));
    expect(payButton('Оплатить тариф Team').textContent).toBe('…');
    expect([payButton('Оплатить тариф Team').disabled, payButton('Оплатить тариф Pro').disabled]).toEqual([true, true]);
    fireEvent.click(payButton('Оплатить тариф Pro'));
    await act(async () => payment.release({ status: 200, body: { payment: { payment_id: 'p-1', amount_minor: 99000, nspk_link: BANK, status: 'pending' } } }));

    expect(sent.filter((call) => call.method === 'POST')).toEqual([{ method: 'POST', path: '/api/workspaces/w-1/subscription/pay', body: { tier: 'team' } }]);
    expect(confirm.mock.calls).toEqual([['Открыть оплату СБП (990 ₽)?\nПосле оплаты тариф обновится автоматически.']]);
    expect(openLink.mock.calls).toEqual([[BANK]]);
    expect(line()).toBe('Тариф: team — запросы 3/1000 за месяц');
    expect(payButton('Оплатить тариф Team').textContent).toBe('Оплатить тариф Team');
    expect(payButton('Оплатить тариф Pro').disabled).toBe(false);
  });

  it('declining the question opens nothing', async () => {
    scripted_service({ [PLAN_PATH]: { status: 200, body: FREE }, [PAY_PATH]: { status: 200, body: { payment: { amount_minor: 299000, nspk_link: BANK } } } });
    const { confirm, openLink } = await show('owner', { confirm: () => false });
    await act(async () => fireEvent.click(payButton('Оплатить тариф Pro')));
    expect(confirm.mock.calls[0][0]).toMatch(/^Открыть оплату СБП \(2990 ₽\)\?\n/);
    expect(openLink).not.toHaveBeenCalled();
  });

  it.each(['javascript:alert(1)', 'data:text/html,<script>parent.x=1</script>', 'intent://pay#Intent;end', '//evil.example/pay'])(
    'refuses the payment link %o: nothing is asked or opened',
    async (link) => {
      scripted_service({ [PLAN_PATH]: { status: 200, body: FREE }, [PAY_PATH]: { status: 200, body: { payment: { amount_minor: 99000, nspk_link: link } } } });
      const { confirm, openLink } = await show('owner');
      await act(async () => fireEvent.click(payButton('Оплатить тариф Team')));
      expect(screen.getByRole('alert').textContent).toBe('некорректный ответ сервера');
      expect(confirm).not.toHaveBeenCalled();
      expect(openLink).not.toHaveBeenCalled();
      expect(payButton('Оплатить тариф Team').disabled).toBe(false);
    },
  );

  it('a refused payment is shown in the block', async () => {
    scripted_service({ [PLAN_PATH]: { status: 200, body: FREE }, [PAY_PATH]: { status: 403, body: { error: 'FORBIDDEN_ADMIN' } } });
    const { confirm } = await show('owner');
    await act(async () => fireEvent.click(payButton('Оплатить тариф Pro')));
    expect(screen.getByRole('alert').textContent).toBe('Недостаточно прав для этого действия.');
    expect(confirm).not.toHaveBeenCalled();
  });
});
