import type { ChatEditDraft, ChatReplyDraft } from '../core';

type Props = {
  replyTo: ChatReplyDraft | null;
  replyAuthorLabel: string;
  edit: ChatEditDraft | null;
  onCancelReply(): void;
  onCancelEdit(): void;
};

/** The reply and edit bars above the input. */
export function ComposerBars({ replyTo, replyAuthorLabel, edit, onCancelReply, onCancelEdit }: Props) {
  return (
    <>
      {replyTo && (
        <div className="chat-shell__composer-bar">
          <span className="chat-shell__composer-bar-text" dir="auto">
            <span className="chat-shell__composer-bar-label">↩ {replyAuthorLabel}</span>
            {replyTo.previewText}
          </span>
          <button type="button" className="chat-shell__composer-bar-cancel" aria-label="Отменить ответ" onClick={onCancelReply}>
            ×
          </button>
        </div>
      )}
      {edit && (
        <div className="chat-shell__composer-bar">
          <span className="chat-shell__composer-bar-text" dir="auto">
            <span className="chat-shell__composer-bar-label">✎ Редактирование</span>
            {edit.previewText}
          </span>
          <button type="button" className="chat-shell__composer-bar-cancel" aria-label="Отменить редактирование" onClick={onCancelEdit}>
            ×
          </button>
        </div>
      )}
    </>
  );
}
