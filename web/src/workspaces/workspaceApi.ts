// REST calls on workspaces, their members and their plan.
import { as_record, normalize_avatar_urls, number_or_null, resolve_avatar_url, type AvatarUrls } from '../session';
import { http_url_or_null } from '../shell';
import {
  normalize_member,
  normalize_members,
  normalize_subscription,
  normalize_workspace,
  type Workspace,
  type WorkspaceMember,
  type WorkspaceSubscription,
} from './records';
import { required, workspace_call, workspace_path } from './workspaceCall';
import { normalize_member_username } from './names';
import { append_to_workspace_list_cache, clear_workspace_list_cache, replace_workspace_list_cache, workspace_list_generation } from './workspaceListCache';

/** Every load replaces the module-wide list cache, and a failed one clears it. */
export async function list_workspaces(signal?: AbortSignal): Promise<Workspace[]> {
  const since = workspace_list_generation();
  let body: Record<string, unknown>;
  try {
    body = await workspace_call('/api/workspaces', { label: 'workspaces', signal });
  } catch (error) {
    clear_workspace_list_cache();
    throw error;
  }
  const list = Array.isArray(body.workspaces) ? body.workspaces : [];
  const workspaces = list.map(normalize_workspace).filter((workspace): workspace is Workspace => workspace !== null);
  return replace_workspace_list_cache(workspaces, since);
}

export async function create_workspace(name: string): Promise<Workspace> {
  const body = await workspace_call('/api/workspaces', {
    method: 'POST',
    json: { name },
    label: 'создание пространства',
    prefersMessage: true,
  });
  const created = required(normalize_workspace(body.workspace));
  // The creator joined when the workspace came to be, and nothing in it is unread yet.
  const workspace = { ...created, joined_at: created.created_at, unread_count: 0, mention_count: 0 };
  append_to_workspace_list_cache(workspace);
  return workspace;
}

export async function set_workspace_avatar(
  workspaceId: string,
  image: Blob,
): Promise<{ avatar_url: string | null; avatar: AvatarUrls | null }> {
  const label = 'аватар пространства';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/avatar`, {
    method: 'POST',
    body: image,
    contentType: image.type || 'application/octet-stream',
    label,
  });
  return { avatar_url: resolve_avatar_url(body.avatar_url), avatar: normalize_avatar_urls(body.avatar, body.avatar_url) };
}

export type WorkspacePatch = { name?: string; ai_enabled?: boolean };

export async function update_workspace(workspaceId: string, patch: WorkspacePatch): Promise<WorkspacePatch> {
  const json: WorkspacePatch = {};
  if (patch.name !== undefined) json.name = patch.name;
  if (patch.ai_enabled !== undefined) json.ai_enabled = patch.ai_enabled;
  if (Object.keys(json).length === 0) throw new Error('пустой PATCH');
  const label = 'настройки пространства';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}`, {
    method: 'PATCH',
    json,
    label,
    prefersMessage: true,
  });
  const answer: WorkspacePatch = {};
  if (typeof body.name === 'string') answer.name = body.name;
  if (typeof body.ai_enabled === 'boolean') answer.ai_enabled = body.ai_enabled;
  return answer;
}

export async function delete_workspace(workspaceId: string): Promise<void> {
  const label = 'удаление пространства';
  await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}`, { method: 'DELETE', label });
}

export async function list_members(workspaceId: string, signal?: AbortSignal): Promise<{ workspace_id: string; members: WorkspaceMember[] }> {
  const label = 'участники';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/members`, { label, signal });
  return {
    workspace_id: typeof body.workspace_id === 'string' ? body.workspace_id : workspaceId,
    members: normalize_members(body.members),
  };
}

/** `role` only when the adder chose one (owners); admins always add members. */
export async function add_member(workspaceId: string, username: string, role?: 'member' | 'admin'): Promise<WorkspaceMember> {
  const label = 'добавление участника';
  const json: { username: string; role?: string } = { username: normalize_member_username(username) };
  if (role) json.role = role;
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/members`, {
    method: 'POST',
    json,
    label,
    prefersMessage: true,
  });
  return required(normalize_member(body.member));
}

export async function change_member_role(workspaceId: string, userId: string, role: 'member' | 'admin'): Promise<WorkspaceMember> {
  const label = 'роль участника';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/members/${userId}`, {
    method: 'PATCH',
    json: { role },
    label,
    prefersMessage: true,
  });
  return required(normalize_member(body.member));
}

/** Removes a member; with the user's own id it is leaving the workspace. */
export async function remove_member(workspaceId: string, userId: string): Promise<void> {
  const label = 'удаление участника';
  await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/members/${userId}`, { method: 'DELETE', label });
}

export async function fetch_subscription(workspaceId: string, signal?: AbortSignal): Promise<WorkspaceSubscription> {
  const label = 'subscription';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/subscription`, { label, signal });
  return required(normalize_subscription(body.subscription));
}

export type PlanPayment = { amount_minor: number; nspk_link: string };

/** The bank's payment link is opened by the screen, so only an http(s) address is accepted. */
export async function pay_for_plan(workspaceId: string, tier: 'team' | 'pro'): Promise<PlanPayment> {
  const label = 'оплата подписки';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/subscription/pay`, {
    method: 'POST',
    json: { tier },
    label,
  });
  const payment = required(as_record(body.payment));
  return { amount_minor: required(number_or_null(payment.amount_minor)), nspk_link: required(http_url_or_null(payment.nspk_link)) };
}
