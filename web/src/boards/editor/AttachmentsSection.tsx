// The card's files: two pickers (pictures only, any file), image previews that open in the
// viewer, file rows that download, and the remove button of each.
import { useEffect, useRef, useState } from 'react';
import { MaskIcon } from '../../ui';
import { file_size_label } from '../model/cardText';
import type { CardAttachment } from '../model/records';
import { attachment_url, is_image, type CardThreads, type PickedKind } from './useCardThreads';

export type ShownImage = { url: string; name: string };

type Props = {
  threads: CardThreads;
  saveFileFromUrl(url: string, fileName: string): Promise<unknown>;
  onOpenImage(image: ShownImage): void;
};

/** Display addresses of the image attachments, asked for all at once when the list changes. */
function useImageUrls(attachments: readonly CardAttachment[]): ReadonlyMap<string, string> {
  const [urls, setUrls] = useState<ReadonlyMap<string, string>>(new Map());
  useEffect(() => {
    let isCurrent = true;
    const images = attachments.filter(is_image);
    void Promise.all(images.map((image) => attachment_url(image).then((url) => [image.id, url] as const, () => null))).then((pairs) => {
      if (isCurrent) setUrls(new Map(pairs.filter((pair): pair is readonly [string, string] => pair !== null)));
    });
    return () => {
      isCurrent = false;
    };
  }, [attachments]);
  return urls;
}

function Picker({ kind, label, isDisabled, onPick }: { kind: PickedKind; label: string; isDisabled: boolean; onPick(file: File, kind: PickedKind): void }) {
  const inputRef = useRef<HTMLInputElement>(null);
  return (
    <>
      <button type="button" className="card-editor__button" disabled={isDisabled} onClick={() => inputRef.current?.click()}>
        <MaskIcon name={kind === 'image' ? 'image' : 'paperclip'} size={14} />
        {label}
      </button>
      <input
        ref={inputRef}
        type="file"
        hidden
        accept={kind === 'image' ? 'image/*' : undefined}
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) onPick(file, kind);
        }}
      />
    </>
  );
}

export function AttachmentsSection({ threads, saveFileFromUrl, onOpenImage }: Props) {
  const urls = useImageUrls(threads.attachments);
  const images = threads.attachments.filter(is_image);
  const files = threads.attachments.filter((attachment) => !is_image(attachment));
  const download = (attachment: CardAttachment) =>
    threads.withAttachmentBusy(attachment, async () => {
      await saveFileFromUrl(await attachment_url(attachment), attachment.file_name);
    });
  const pick = (file: File, kind: PickedKind) => void threads.attach(file, kind);

  return (
    <section className="card-editor__section card-attachments" aria-label="Вложения">
      <h3 className="card-editor__heading">{'// ВЛОЖЕНИЯ'}</h3>
      <div className="card-attachments__pickers">
        <Picker kind="image" label="Картинка" isDisabled={threads.isUploading} onPick={pick} />
        <Picker kind="file" label="Файл" isDisabled={threads.isUploading} onPick={pick} />
        {threads.isUploading ? <span className="card-editor__hint">Загрузка файла...</span> : null}
      </div>
      {threads.isLoadingAttachments ? <p className="card-editor__hint">Загрузка вложений...</p> : null}
      {!threads.isLoadingAttachments && threads.attachments.length === 0 ? <p className="card-editor__hint">Файлов пока нет.</p> : null}
      {images.length > 0 ? (
        <ul className="card-attachments__images">
          {images.map((image) => {
            const url = urls.get(image.id);
            return (
              <li key={image.id} className="card-attachments__image">
                <button
                  type="button"
                  className="card-attachments__preview"
                  aria-label={image.file_name}
                  title={image.file_name}
                  disabled={!url}
                  onClick={() => url && onOpenImage({ url, name: image.file_name })}
                >
                  {url ? <img src={url} alt="" loading="lazy" decoding="async" /> : <span className="card-editor__hint">Загрузка...</span>}
                </button>
                <RemoveButton attachment={image} threads={threads} />
              </li>
            );
          })}
        </ul>
      ) : null}
      {files.length > 0 ? (
        <ul className="card-attachments__files">
          {files.map((file) => {
            const isBusy = threads.busyAttachmentIds.has(file.id);
            return (
              <li key={file.id} className="card-attachments__file">
                <button type="button" className="card-attachments__file-open" disabled={isBusy} onClick={() => void download(file)}>
                  <MaskIcon name="paperclip" size={14} />
                  <span className="card-attachments__file-name" dir="auto">
                    {file.file_name}
                  </span>
                  <span className="card-attachments__file-size">{isBusy ? 'Загрузка...' : file_size_label(file.byte_size)}</span>
                </button>
                <RemoveButton attachment={file} threads={threads} />
              </li>
            );
          })}
        </ul>
      ) : null}
    </section>
  );
}

function RemoveButton({ attachment, threads }: { attachment: CardAttachment; threads: CardThreads }) {
  return (
    <button
      type="button"
      className="card-attachments__remove"
      aria-label="Удалить вложение"
      title="Удалить вложение"
      disabled={threads.busyAttachmentIds.has(attachment.id)}
      onClick={() => void threads.removeAttachment(attachment)}
    >
      <MaskIcon name="trash-2" size={14} />
    </button>
  );
}
