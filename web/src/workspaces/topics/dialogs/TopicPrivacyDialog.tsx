// "Настройки приватности" of an existing topic: who sees it now, changed and saved in one request.
// Unlike a new topic, every member (bots too) can be chosen.
import { useEffect, useState } from 'react';
import type { TopicVisibility, WorkspaceMember } from '../../records';
import { fetch_topic_privacy, update_topic } from '../../topicApi';
import { refresh_topic_list } from '../../topicListScheduler';
import { list_members } from '../../workspaceApi';
import { DialogFooter, DialogFrame } from '../../../ui';
import './topicDialogs.css';
import { privacy_patch, with_member_toggled, with_visibility } from './topicDialogRules';
import { VisibilityChoice } from './VisibilityChoice';

type Props = {
  workspaceId: string;
  topicId: string;
  onClose: () => void;
  /** The saved visibility; the opener shows it and closes the dialog. */
  onSaved: (visibility: TopicVisibility) => void;
};

type Choice = { visibility: TopicVisibility; chosenIds: readonly string[] };
type Loaded = { state: 'loading' } | { state: 'error'; text: string } | { state: 'ready'; members: readonly WorkspaceMember[] };

const message_of = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function TopicPrivacyDialog({ workspaceId, topicId, onClose, onSaved }: Props) {
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  const [choice, setChoice] = useState<Choice>({ visibility: 'public', chosenIds: [] });
  const [isSaving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    const controller = new AbortController();
    Promise.all([fetch_topic_privacy(workspaceId, topicId, controller.signal), list_members(workspaceId, controller.signal)]).then(
      ([privacy, members]) => {
        setChoice({ visibility: privacy.topic_visibility, chosenIds: privacy.allowed_user_ids });
        setLoaded({ state: 'ready', members: members.members });
      },
      (failure: unknown) => {
        if (!controller.signal.aborted) setLoaded({ state: 'error', text: message_of(failure) });
      },
    );
    return () => controller.abort();
  }, [workspaceId, topicId]);

  const save = () => {
    if (isSaving || loaded.state !== 'ready') return;
    setSaving(true);
    setError(null);
    update_topic(workspaceId, topicId, privacy_patch(choice.visibility, choice.chosenIds), choice.visibility).then(
      () => {
        refresh_topic_list(workspaceId);
        onSaved(choice.visibility);
      },
      (failure: unknown) => {
        setSaving(false);
        setError(message_of(failure));
      },
    );
  };

  return (
    <DialogFrame label="Настройки приватности" eyebrow="тема" isBusy={isSaving} onClose={onClose} className="workspace-subspace-dialog workspace-subspace-privacy">
      {loaded.state === 'loading' ? <p className="workspace-subspace-dialog__note">загрузка…</p> : null}
      {loaded.state === 'error' ? (
        <p className="dialog-frame__error" role="alert">
          {loaded.text}
        </p>
      ) : null}
      {loaded.state === 'ready' ? (
        <VisibilityChoice
          name="privacy-visibility"
          visibility={choice.visibility}
          chosenIds={choice.chosenIds}
          members={loaded}
          loadingText="загрузка…"
          isDisabled={isSaving}
          onVisibility={(visibility) => setChoice(with_visibility(choice, visibility))}
          onToggle={(userId) => setChoice(with_member_toggled(choice, userId))}
        />
      ) : null}
      <DialogFooter
        error={error}
        isBusy={isSaving}
        primary={{ idle: 'Сохранить', busy: 'Сохранение…', isDisabled: loaded.state !== 'ready', onClick: save }}
        onCancel={onClose}
      />
    </DialogFrame>
  );
}
