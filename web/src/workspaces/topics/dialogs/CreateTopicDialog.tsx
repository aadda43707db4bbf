// "Создать подпространство": a name, a type and who sees the new topic. The dialog is mounted only
// while open and keyed by its workspace, so opening, closing and a change of workspace all start
// from the empty public chat.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { NAME_MAX_LENGTH } from '../../names';
import type { Topic } from '../../records';
import { create_topic } from '../../topicApi';
import { list_members } from '../../workspaceApi';
import { DialogFooter, DialogFrame } from '../../../ui';
import './topicDialogs.css';
import { creation_choices, EMPTY_TOPIC_FORM, new_topic_of, TOPIC_TYPE_CHOICES, with_member_toggled, with_visibility, type TopicForm } from './topicDialogRules';
import { VisibilityChoice, type MemberListState } from './VisibilityChoice';

type Props = {
  workspaceId: string;
  onClose: () => void;
  onCreated: (topic: Topic) => void;
};

const message_of = (error: unknown) => (error instanceof Error ? error.message : String(error));

function useMembersOnDemand(workspaceId: string, isWanted: boolean): MemberListState {
  const [members, setMembers] = useState<MemberListState>({ state: 'loading' });
  const hasStarted = useRef(false);
  useEffect(() => {
    if (!isWanted || hasStarted.current) return;
    hasStarted.current = true;
    const controller = new AbortController();
    list_members(workspaceId, controller.signal).then(
      (answer) => setMembers({ state: 'ready', members: creation_choices(answer.members) }),
      (error: unknown) => {
        if (!controller.signal.aborted) setMembers({ state: 'error', text: message_of(error) });
      },
    );
  }, [workspaceId, isWanted]);
  return members;
}

export function CreateTopicDialog({ workspaceId, onClose, onCreated }: Props) {
  const [form, setForm] = useState<TopicForm>(EMPTY_TOPIC_FORM);
  const [isSending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const members = useMembersOnDemand(workspaceId, form.visibility === 'private');
  const request = new_topic_of(form);
  const isLive = useRef(true);
  useEffect(
    () => () => {
      isLive.current = false;
    },
    [],
  );

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!request || isSending) return;
    setSending(true);
    setError(null);
    create_topic(workspaceId, request).then(
      (created) => {
        if (isLive.current) onCreated(created.topic);
      },
      (failure: unknown) => {
        if (!isLive.current) return;
        setSending(false);
        setError(message_of(failure));
      },
    );
  };

  return (
    <DialogFrame label="Создать подпространство" eyebrow="пространство" isBusy={isSending} onClose={onClose} className="workspace-subspace-dialog workspace-subspace-create">
      <form className="workspace-subspace-dialog__form" onSubmit={submit}>
        <input
          className="workspace-subspace-dialog__input"
          aria-label="Название подпространства"
          placeholder="Введите название подпространства..."
          maxLength={NAME_MAX_LENGTH}
          value={form.name}
          disabled={isSending}
          autoFocus
          dir="auto"
          onChange={(event) => setForm({ ...form, name: event.target.value })}
        />
        <div className="workspace-subspace-dialog__segments" role="radiogroup" aria-label="Тип">
          {TOPIC_TYPE_CHOICES.map((choice) => (
            <label key={choice.type} className="workspace-subspace-dialog__segment">
              <input
                type="radio"
                name="topic-type"
                value={choice.type}
                checked={form.topicType === choice.type}
                disabled={isSending}
                onChange={() => setForm({ ...form, topicType: choice.type })}
              />
              <span>{choice.label}</span>
            </label>
          ))}
        </div>
        <VisibilityChoice
          name="topic-visibility"
          visibility={form.visibility}
          chosenIds={form.chosenIds}
          members={members}
          loadingText="загрузка участников…"
          hint="Участники пространства, которые увидят подпространство. Вы будете добавлены автоматически."
          isDisabled={isSending}
          onVisibility={(visibility) => setForm(with_visibility(form, visibility))}
          onToggle={(userId) => setForm(with_member_toggled(form, userId))}
        />
        <DialogFooter error={error} isBusy={isSending} primary={{ idle: 'Создать', busy: 'Создание…', isDisabled: !request }} onCancel={onClose} />
      </form>
    </DialogFrame>
  );
}
