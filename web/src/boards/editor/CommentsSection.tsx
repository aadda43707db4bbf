// The card's discussion: each comment with its author, time and markdown body, and the draft
// that Enter sends (Shift+Enter breaks the line).
import { useState, type KeyboardEvent } from 'react';
import { MarkdownText } from '../../ui';
import { short_time_label } from '../model/cardText';
import { member_by_id, type MemberOption } from '../view/members';
import type { CardThreads } from './useCardThreads';

type Props = {
  threads: CardThreads;
  members: readonly MemberOption[];
  currentUserId: string;
};

export function CommentsSection({ threads, members, currentUserId }: Props) {
  const [draft, setDraft] = useState('');
  const canSend = draft.trim() !== '' && !threads.isSendingComment;
  const send = async () => {
    if (!canSend) return;
    if (await threads.addComment(draft.trim())) setDraft('');
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void send();
    }
  };
  const author = (userId: string) => (userId === currentUserId ? 'Вы' : (member_by_id(members, userId)?.username ?? 'Участник'));
  return (
    <section className="card-editor__section card-comments" aria-label="Обсуждение">
      <h3 className="card-editor__heading">
        {'// ОБСУЖДЕНИЕ'} <span className="card-comments__count">{threads.comments.length}</span>
      </h3>
      {threads.isLoadingComments ? <p className="card-editor__hint">Загрузка обсуждения...</p> : null}
      {!threads.isLoadingComments && threads.comments.length === 0 ? <p className="card-editor__hint">Комментариев пока нет.</p> : null}
      <ul className="card-comments__list">
        {threads.comments.map((comment) => (
          <li key={comment.id} className="card-comments__item">
            <div className="card-comments__meta">
              <span className="card-comments__author">{author(comment.user_id)}</span>
              <span className="card-comments__time">{short_time_label(comment.created_at)}</span>
            </div>
            <div className="card-comments__body">
              <MarkdownText text={comment.body} />
            </div>
          </li>
        ))}
      </ul>
      <div className="card-comments__new">
        <textarea
          className="card-editor__input card-comments__draft"
          value={draft}
          placeholder="сообщение..."
          rows={2}
          maxLength={10_000}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <button type="button" className="card-editor__button" disabled={!canSend} onClick={() => void send()}>
          Отправить
        </button>
      </div>
    </section>
  );
}
