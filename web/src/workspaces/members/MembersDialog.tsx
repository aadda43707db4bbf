// The members of a workspace: their names, pictures and roles, and for owners and admins adding,
// the role switch and removal as their role allows, with the workspace plan below. The list is
// loaded again after every change, and every failure is shown inside the dialog.
import { useCallback, useEffect, useState, type FormEvent } from 'react';
import { AvatarImage } from '../../ui';
import { avatar_urls_for } from '../../session';
import { useAuth } from '../../session/auth';
import { useOverlayHistoryEntry } from '../../shell';
import { useEscapeKey } from '../../ui';
import { USERNAME_MAX_LENGTH, normalize_member_username } from '../names';
import type { WorkspaceMember } from '../records';
import { effective_role, member_role_label } from '../roles';
import { refresh_topic_list } from '../topicListScheduler';
import { add_member, change_member_role, list_members, remove_member } from '../workspaceApi';
import { add_member_offer, member_row_offers } from './memberOffers';
import { WorkspacePlanBlock } from './WorkspacePlanBlock';
import './MembersDialog.css';

export type MembersDialogProps = {
  workspaceId: string;
  /** The role the workspace list gives the user; the own row of the loaded list wins over it. */
  workspaceRole?: string | null;
  onClose: () => void;
  confirm?: (text: string) => boolean;
  /** Opens the bank's payment link; outside the app by default. */
  openLink?: (url: string) => void | Promise<void>;
};

type GrantedRole = 'member' | 'admin';

const message_of = (error: unknown) => (error instanceof Error ? error.message : String(error));

function useMemberList(workspaceId: string) {
  const [members, setMembers] = useState<WorkspaceMember[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [generation, setGeneration] = useState(0);
  useEffect(() => {
    const controller = new AbortController();
    list_members(workspaceId, controller.signal).then(
      (answer) => {
        if (controller.signal.aborted) return;
        setMembers(answer.members);
        setLoadError(null);
      },
      (error: unknown) => !controller.signal.aborted && setLoadError(message_of(error)),
    );
    return () => controller.abort();
  }, [workspaceId, generation]);
  const reload = useCallback(() => setGeneration((value) => value + 1), []);
  return { members, loadError, reload };
}

function MemberRow({ member, actorRole, isBusy, onRole, onRemove }: {
  member: WorkspaceMember;
  actorRole: string;
  isBusy: boolean;
  onRole: (member: WorkspaceMember, role: GrantedRole) => void;
  onRemove: (member: WorkspaceMember) => void;
}) {
  const offers = member_row_offers(actorRole, member);
  const name = `@${member.username}`;
  return (
    <li className="workspace-members-dialog__row" data-user-id={member.user_id}>
      <span className="workspace-members-dialog__avatar">
        <AvatarImage sources={avatar_urls_for(member, 'list')} name={member.username} />
      </span>
      <span className="workspace-members-dialog__name" title={name} dir="auto">
        {name}
      </span>
      {offers.changeRole ? (
        <select
          className="workspace-members-dialog__role-select"
          aria-label={`Роль ${name}`}
          value={member.role === 'admin' ? 'admin' : 'member'}
          disabled={isBusy}
          onChange={(event) => onRole(member, event.target.value === 'admin' ? 'admin' : 'member')}
        >
          <option value="member">{member_role_label('member')}</option>
          <option value="admin">{member_role_label('admin')}</option>
        </select>
      ) : (
        <span className="workspace-members-dialog__role">{member_role_label(member.role)}</span>
      )}
      {offers.remove ? (
        <button type="button" className="workspace-members-dialog__remove" aria-label={`Удалить ${name}`} title="Удалить" disabled={isBusy} onClick={() => onRemove(member)}>
          ×
        </button>
      ) : null}
    </li>
  );
}

export function MembersDialog({ workspaceId, workspaceRole = null, onClose, confirm = (text) => window.confirm(text), openLink }: MembersDialogProps) {
  useOverlayHistoryEntry(onClose);
  const userId = useAuth().identityRow?.userId ?? null;
  const { members, loadError, reload } = useMemberList(workspaceId);
  const [actionError, setActionError] = useState<string | null>(null);
  const [isBusy, setBusy] = useState(false);
  const [typed, setTyped] = useState('');
  const [granted, setGranted] = useState<GrantedRole>('member');
  const role = effective_role({ members, userId, workspaceRole });
  const addOffer = add_member_offer(role);

  useEscapeKey(onClose);

  /** One change at a time; a success reloads this list and, through the topic list, the rail's count. */
  const act = (change: () => Promise<unknown>, after?: () => void) => {
    if (isBusy) return;
    setBusy(true);
    setActionError(null);
    change()
      .then(
        () => {
          after?.();
          reload();
          refresh_topic_list(workspaceId);
        },
        (error: unknown) => setActionError(message_of(error)),
      )
      .finally(() => setBusy(false));
  };

  const add = (event: FormEvent) => {
    event.preventDefault();
    const username = normalize_member_username(typed);
    if (!username || !addOffer.canAdd) return;
    const role = addOffer.roles.includes(granted) ? granted : 'member';
    act(
      () => add_member(workspaceId, username, role),
      () => {
        setTyped('');
        setGranted('member');
      },
    );
  };
  const changeRole = (member: WorkspaceMember, next: GrantedRole) => act(() => change_member_role(workspaceId, member.user_id, next));
  const remove = (member: WorkspaceMember) => {
    if (!confirm('Удалить участника из пространства?')) return;
    act(() => remove_member(workspaceId, member.user_id));
  };

  const error = actionError ?? loadError;
  return (
    <div className="workspace-members-dialog__backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div className="workspace-members-dialog" role="dialog" aria-modal="true" aria-label="Участники пространства">
        <header className="workspace-members-dialog__head">
          <div>
            <div className="workspace-members-dialog__eyebrow">пространство</div>
            <h2 className="workspace-members-dialog__title">Участники</h2>
          </div>
          <button type="button" className="workspace-members-dialog__close" aria-label="Закрыть" onClick={onClose}>
            ×
          </button>
        </header>
        {addOffer.canAdd ? (
          <form className="workspace-members-dialog__add" onSubmit={add}>
            <input
              className="workspace-members-dialog__input"
              value={typed}
              maxLength={USERNAME_MAX_LENGTH}
              placeholder="имя пользователя"
              aria-label="Имя пользователя"
              autoComplete="off"
              disabled={isBusy}
              onChange={(event) => setTyped(event.target.value)}
            />
            {addOffer.roles.length > 1 ? (
              <select
                className="workspace-members-dialog__role-select"
                aria-label="Роль нового участника"
                value={granted}
                disabled={isBusy}
                onChange={(event) => setGranted(event.target.value === 'admin' ? 'admin' : 'member')}
              >
                {addOffer.roles.map((option) => (
                  <option key={option} value={option}>
                    {member_role_label(option)}
                  </option>
                ))}
              </select>
            ) : null}
            <button type="submit" className="workspace-members-dialog__submit" disabled={isBusy || !typed.trim()}>
              Добавить
            </button>
          </form>
        ) : null}
        {error ? (
          <p className="workspace-members-dialog__error" role="alert">
            {error}
          </p>
        ) : null}
        {members === null && !loadError ? <p className="workspace-members-dialog__note">загрузка…</p> : null}
        {members ? (
          <ul className="workspace-members-dialog__list" aria-label="Участники">
            {members.map((member) => (
              <MemberRow key={member.user_id} member={member} actorRole={role} isBusy={isBusy} onRole={changeRole} onRemove={remove} />
            ))}
          </ul>
        ) : null}
        {/* The bot's row comes and goes with the workspace AI. */}
        <WorkspacePlanBlock workspaceId={workspaceId} role={role} confirm={confirm} openLink={openLink} onAiSwitched={reload} />
      </div>
    </div>
  );
}
