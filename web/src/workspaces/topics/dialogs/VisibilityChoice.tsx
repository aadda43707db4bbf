// "Видно всем" or "Только выбранным", and for the latter the members who will see the topic.
import type { TopicVisibility, WorkspaceMember } from '../../records';
import { member_choice_tag, VISIBILITY_CHOICES } from './topicDialogRules';

export type MemberListState = { state: 'loading' } | { state: 'error'; text: string } | { state: 'ready'; members: readonly WorkspaceMember[] };

type Props = {
  name: string;
  visibility: TopicVisibility;
  chosenIds: readonly string[];
  members: MemberListState;
  loadingText: string;
  hint?: string;
  isDisabled: boolean;
  onVisibility: (visibility: TopicVisibility) => void;
  onToggle: (userId: string) => void;
};

export function VisibilityChoice({ name, visibility, chosenIds, members, loadingText, hint, isDisabled, onVisibility, onToggle }: Props) {
  return (
    <>
      <div className="workspace-subspace-dialog__segments" role="radiogroup" aria-label="Видимость">
        {VISIBILITY_CHOICES.map((choice) => (
          <label key={choice.visibility} className="workspace-subspace-dialog__segment">
            <input
              type="radio"
              name={name}
              value={choice.visibility}
              checked={visibility === choice.visibility}
              disabled={isDisabled}
              onChange={() => onVisibility(choice.visibility)}
            />
            <span>{choice.label}</span>
          </label>
        ))}
      </div>
      {visibility === 'private' ? (
        <div className="workspace-subspace-dialog__members">
          {hint ? <p className="workspace-subspace-dialog__hint">{hint}</p> : null}
          {members.state === 'loading' ? <p className="workspace-subspace-dialog__note">{loadingText}</p> : null}
          {members.state === 'error' ? (
            <p className="dialog-frame__error" role="alert">
              {members.text}
            </p>
          ) : null}
          {members.state === 'ready' && members.members.length === 0 ? <p className="workspace-subspace-dialog__note">Нет участников для выбора</p> : null}
          {members.state === 'ready' && members.members.length > 0 ? (
            <ul className="workspace-subspace-dialog__member-list" aria-label="Участники">
              {members.members.map((member) => {
                const tag = member_choice_tag(member.role);
                return (
                  <li key={member.user_id}>
                    <label className="workspace-subspace-dialog__member">
                      <input type="checkbox" checked={chosenIds.includes(member.user_id)} disabled={isDisabled} onChange={() => onToggle(member.user_id)} />
                      <span className="workspace-subspace-dialog__member-name" dir="auto">
                        @{member.username}
                      </span>
                      {tag ? <span className="workspace-subspace-dialog__tag">{tag}</span> : null}
                    </label>
                  </li>
                );
              })}
            </ul>
          ) : null}
        </div>
      ) : null}
    </>
  );
}
