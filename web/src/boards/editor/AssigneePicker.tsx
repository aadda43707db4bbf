// The card's one assignee: a button with their picture and name ("?" and "Не назначен" without
// one) that opens the list of members. A choice closes the list and gives focus back to the
// button; a press outside the list or Escape closes it too.
import { useEffect, useRef, useState } from 'react';
import { AvatarImage } from '../../ui';
import { member_by_id, type MemberOption } from '../view/members';

type Props = { assigneeId: string | null; members: readonly MemberOption[]; onChoose(userId: string | null): void };

export function AssigneePicker({ assigneeId, members, onChoose }: Props) {
  const [isOpen, setOpen] = useState(false);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const listRef = useRef<HTMLUListElement>(null);
  const assignee = member_by_id(members, assigneeId);

  useEffect(() => {
    if (!isOpen) return undefined;
    const onDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!listRef.current?.contains(target) && !buttonRef.current?.contains(target)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      setOpen(false);
      buttonRef.current?.focus();
    };
    document.addEventListener('pointerdown', onDown);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('pointerdown', onDown);
      document.removeEventListener('keydown', onKey, true);
    };
  }, [isOpen]);

  const choose = (userId: string | null) => {
    onChoose(userId);
    setOpen(false);
    buttonRef.current?.focus();
  };
  const name = assignee?.username ?? (assigneeId ? 'Участник' : 'Не назначен');

  return (
    <div className="card-assignee">
      <button ref={buttonRef} type="button" className="card-assignee__button" aria-haspopup="listbox" aria-expanded={isOpen} onClick={() => setOpen((open) => !open)}>
        {assigneeId ? <AvatarImage sources={assignee?.avatar ?? null} name={name} /> : <span className="card-assignee__none">?</span>}
        <span className="card-assignee__name">{name}</span>
      </button>
      {isOpen ? (
        <ul ref={listRef} className="card-assignee__list" role="listbox" aria-label="Участники">
          <li role="option" aria-selected={assigneeId === null}>
            <button type="button" onClick={() => choose(null)}>
              <span className="card-assignee__none">?</span>
              Не назначен
            </button>
          </li>
          {members.map((member) => (
            <li key={member.userId} role="option" aria-selected={member.userId === assigneeId}>
              <button type="button" onClick={() => choose(member.userId)}>
                <AvatarImage sources={member.avatar} name={member.username} />
                {member.username}
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
