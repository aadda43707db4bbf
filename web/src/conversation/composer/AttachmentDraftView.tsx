import type { ChatAttachmentDraft, UploadProgress } from '../core';
import { MAX_PHOTOS } from './fileRouting';
import { UploadStatus } from './UploadStatus';

type Props = {
  draft: ChatAttachmentDraft;
  upload: UploadProgress | null;
  onRemoveImage(index: number | 'all'): void;
};

/** The attachment waiting to be sent: one picture, a gallery, or a file (a video with its player). */
export function AttachmentDraftView({ draft, upload, onRemoveImage }: Props) {
  const isBusy = upload !== null;
  return (
    <div className="chat-shell__attachment-draft" aria-busy={isBusy}>
      {draft.kind === 'images' && draft.items.length === 1 && (
        <div className="chat-shell__draft-single">
          <img src={draft.items[0].previewUrl} alt="" />
          <button type="button" className="chat-shell__draft-remove" aria-label="Убрать вложение" disabled={isBusy} onClick={() => onRemoveImage('all')}>
            ×
          </button>
        </div>
      )}
      {draft.kind === 'images' && draft.items.length > 1 && (
        <div className="chat-shell__draft-gallery">
          {draft.items.map((item, index) => (
            <div key={item.previewUrl} className="chat-shell__draft-thumb">
              <img src={item.previewUrl} alt="" />
              {!isBusy && (
                <button type="button" className="chat-shell__draft-remove" aria-label="Убрать изображение" onClick={() => onRemoveImage(index)}>
                  ×
                </button>
              )}
            </div>
          ))}
          <span className="chat-shell__draft-count" aria-label={`Выбрано ${draft.items.length} из ${MAX_PHOTOS} фото`}>
            {draft.items.length}/{MAX_PHOTOS}
          </span>
          <button type="button" className="chat-shell__icon-btn" aria-label="Убрать все вложения" disabled={isBusy} onClick={() => onRemoveImage('all')}>
            ×
          </button>
        </div>
      )}
      {draft.kind === 'file' && (
        <div className="chat-shell__draft-file">
          {draft.mime.startsWith('video/') && draft.previewUrl && <video className="chat-shell__draft-video" src={draft.previewUrl} muted playsInline />}
          <div className="chat-shell__draft-single">
            <span dir="auto">{draft.filename}</span>
            <button type="button" className="chat-shell__draft-remove" aria-label="Убрать вложение" disabled={isBusy} onClick={() => onRemoveImage('all')}>
              ×
            </button>
          </div>
        </div>
      )}
      {upload && <UploadStatus upload={upload} />}
    </div>
  );
}
