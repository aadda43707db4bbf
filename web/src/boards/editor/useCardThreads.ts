// A card's comments and attachments, loaded together when the card opens, and the calls that
// add to them. A file goes to the blob store of the board's topic (its workspace) or vault first;
// the attachment then names that blob.
import { useCallback, useEffect, useState } from 'react';
import { get_vault_blob_url, get_workspace_blob_url, upload_vault_blob, upload_workspace_blob } from '../../messaging';
import { add_attachment, add_comment, delete_attachment, list_attachments, list_comments } from '../api/boardApi';
import type { CardAttachment, CardComment } from '../model/records';
import type { BoardPlace } from '../view/BoardView';

export const NO_UPLOAD_CONTEXT_TEXT = 'Не удалось определить контекст загрузки';

export type PickedKind = 'image' | 'file';

const error_text = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Where a picked file is stored, and what the attachment says of it. */
export async function upload_card_file(place: BoardPlace | null, file: File, kind: PickedKind) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let stored: { blob_id: string; storage_kind: 'workspace' | 'vault'; storage_owner_id: string };
  if (place?.kind === 'workspace') {
    const { blob_id } = await upload_workspace_blob(place.workspaceId, place.topicId, bytes);
    stored = { blob_id, storage_kind: 'workspace', storage_owner_id: place.workspaceId };
  } else if (place?.kind === 'vault') {
    const { blob_id } = await upload_vault_blob(place.vaultId, bytes);
    stored = { blob_id, storage_kind: 'vault', storage_owner_id: place.vaultId };
  } else {
    throw new Error(NO_UPLOAD_CONTEXT_TEXT);
  }
  return { ...stored, file_name: file.name || kind, mime: file.type || 'application/octet-stream', byte_size: file.size };
}

/** The address the web view can load an attachment from. */
export function attachment_url(attachment: CardAttachment): Promise<string> {
  return attachment.storage_kind === 'vault'
    ? get_vault_blob_url(attachment.blob_id, attachment.mime)
    : get_workspace_blob_url(attachment.storage_owner_id, attachment.blob_id, attachment.mime);
}

export function is_image(attachment: CardAttachment): boolean {
  return attachment.mime.startsWith('image/');
}

export type CardThreads = {
  comments: CardComment[];
  attachments: CardAttachment[];
  isLoadingComments: boolean;
  isLoadingAttachments: boolean;
  isSendingComment: boolean;
  isUploading: boolean;
  busyAttachmentIds: ReadonlySet<string>;
  error: string | null;
  setError(text: string | null): void;
  addComment(body: string): Promise<boolean>;
  attach(file: File, kind: PickedKind): Promise<void>;
  removeAttachment(attachment: CardAttachment): Promise<void>;
  /** Marks an attachment busy while `work` runs (opening or saving it). */
  withAttachmentBusy(attachment: CardAttachment, work: () => Promise<void>): Promise<void>;
};

export function useCardThreads(place: BoardPlace, boardId: string, cardId: string, onSaved: () => void): CardThreads {
  const [comments, setComments] = useState<CardComment[]>([]);
  const [attachments, setAttachments] = useState<CardAttachment[]>([]);
  const [isLoadingComments, setLoadingComments] = useState(true);
  const [isLoadingAttachments, setLoadingAttachments] = useState(true);
  const [isSendingComment, setSendingComment] = useState(false);
  const [isUploading, setUploading] = useState(false);
  const [busyAttachmentIds, setBusyIds] = useState<ReadonlySet<string>>(new Set());
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    const abort = new AbortController();
    setComments([]);
    setAttachments([]);
    setError(null);
    setLoadingComments(true);
    setLoadingAttachments(true);
    const fail = (failure: unknown) => !abort.signal.aborted && setError(error_text(failure));
    list_comments(boardId, cardId, abort.signal)
      .then((list) => !abort.signal.aborted && setComments(list), fail)
      .finally(() => !abort.signal.aborted && setLoadingComments(false));
    list_attachments(boardId, cardId, abort.signal)
      .then((list) => !abort.signal.aborted && setAttachments(list), fail)
      .finally(() => !abort.signal.aborted && setLoadingAttachments(false));
    return () => abort.abort();
  }, [boardId, cardId]);

  const addComment = useCallback(
    async (body: string) => {
      setSendingComment(true);
      try {
        const comment = await add_comment(boardId, cardId, body);
        setComments((list) => [...list, comment]);
        onSaved();
        return true;
      } catch (failure) {
        setError(error_text(failure));
        return false;
      } finally {
        setSendingComment(false);
      }
    },
    [boardId, cardId, onSaved],
  );

  const attach = useCallback(
    async (file: File, kind: PickedKind) => {
      setUploading(true);
      try {
        const added = await add_attachment(boardId, cardId, await upload_card_file(place, file, kind));
        setAttachments((list) => [...list, added]);
        onSaved();
      } catch (failure) {
        setError(error_text(failure));
      } finally {
        setUploading(false);
      }
    },
    [boardId, cardId, onSaved, place],
  );

  const withAttachmentBusy = useCallback(async (attachment: CardAttachment, work: () => Promise<void>) => {
    setBusyIds((ids) => new Set(ids).add(attachment.id));
    try {
      await work();
    } catch (failure) {
      setError(error_text(failure));
    } finally {
      setBusyIds((ids) => {
        const next = new Set(ids);
        next.delete(attachment.id);
        return next;
      });
    }
  }, []);

  const removeAttachment = useCallback(
    (attachment: CardAttachment) =>
      withAttachmentBusy(attachment, async () => {
        await delete_attachment(boardId, cardId, attachment.id);
        setAttachments((list) => list.filter((item) => item.id !== attachment.id));
        onSaved();
      }),
    [boardId, cardId, onSaved, withAttachmentBusy],
  );

  return {
    comments,
    attachments,
    isLoadingComments,
    isLoadingAttachments,
    isSendingComment,
    isUploading,
    busyAttachmentIds,
    error,
    setError,
    addComment,
    attach,
    removeAttachment,
    withAttachmentBusy,
  };
}
