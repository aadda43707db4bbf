import { memo, useEffect, useState } from 'react';
import { use_mobile_layout } from '../core';
import { save_file_from_url } from '../saving/saveFile';
import { LazyImageViewer } from '../viewer/LazyImageViewer';
import { read_cached_image, write_cached_image } from './attachmentCache';
import type { AttachmentScope, CardRef } from './attachmentTransfer';
import { is_image_type, is_pdf, is_video, open_blob_type } from './blobSafety';
import { thumbnail_cache_key } from './cacheKeys';
import { display_file_name } from './displayName';
import { download_button_label, download_line } from './downloadLabels';
import { format_byte_size } from './sizeLabel';
import { make_thumbnail } from './thumbnails';
import { useAttachmentBytes } from './useAttachmentBytes';
import { useLazyVisible } from './useLazyVisible';
import { useObjectUrls } from './useObjectUrls';
import { save_result_hint, useSaveHint } from './useSaveHint';
import './AttachmentCards.css';

type Props = { attachment: CardRef; scope: AttachmentScope };

function size_of(ref: CardRef): number | null {
  const record = ref as unknown as Record<string, unknown>;
  const sized = record.storage === 'server' || record.storage === 'service' || record.storage === 'dm';
  return sized && typeof record.byte_length === 'number' ? record.byte_length : null;
}

/** A received file: its name and size, a thumbnail for pictures, a player for videos, and the buttons. */
function FileCard({ attachment, scope }: Props) {
  const resetKey = `${attachment.blob_id}|${attachment.mime}`;
  const filename = (attachment as { filename?: unknown }).filename;
  const name = (typeof filename === 'string' && filename) || 'file';
  const size = size_of(attachment);
  const isImage = is_image_type(attachment.mime);
  const isVideo = is_video(attachment.mime);
  const isNarrow = use_mobile_layout();
  const [rootRef, isVisible] = useLazyVisible<HTMLDivElement>(resetKey);
  const bytes = useAttachmentBytes('file', attachment, scope, resetKey);
  const { load, signedUrl, cacheKey } = bytes;
  const makeUrl = useObjectUrls(resetKey);
  const [preview, setPreview] = useState<{ url: string; fullUrl: string } | null>(null);
  const [videoUrl, setVideoUrl] = useState<string | null>(null);
  const [isBusy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [previewFailed, setPreviewFailed] = useState(false);
  const [isViewerOpen, setViewerOpen] = useState(false);
  const [hint, showHint] = useSaveHint(resetKey);

  useEffect(() => {
    setPreview(null);
    setVideoUrl(null);
    setError(null);
    setPreviewFailed(false);
  }, [resetKey]);

  useEffect(() => {
    if (!isVisible || (!isImage && !isVideo)) return undefined;
    let isCurrent = true;
    (async () => {
      if (isVideo) {
        const signed = await signedUrl();
        const loaded = signed ? null : await load();
        if (isCurrent) setVideoUrl(signed ?? makeUrl(loaded!.bytes, attachment.mime));
        return;
      }
      const full = await load();
      const thumbKey = cacheKey ? thumbnail_cache_key(cacheKey) : null;
      let thumb = thumbKey ? (await read_cached_image(thumbKey).catch(() => null))?.bytes ?? null : null;
      if (!thumb) {
        thumb = await make_thumbnail(full.bytes, full.mime);
        if (thumb && thumbKey) void write_cached_image(thumbKey, 'image/jpeg', thumb).catch(() => undefined);
      }
      if (!isCurrent) return;
      const fullUrl = makeUrl(full.bytes, attachment.mime);
      setPreview({ url: thumb ? makeUrl(thumb, 'image/jpeg') : fullUrl, fullUrl });
    })().catch(() => isCurrent && setError('не удалось загрузить файл'));
    return () => {
      isCurrent = false;
    };
  }, [isVisible, isImage, isVideo, attachment.mime, load, signedUrl, cacheKey, makeUrl]);

  const ensureUrl = async (forOpening: boolean): Promise<string> => {
    const signed = await bytes.signedUrl();
    if (signed) return signed;
    const loaded = await bytes.load();
    return makeUrl(loaded.bytes, forOpening ? open_blob_type(attachment.mime, name) : attachment.mime);
  };

  const handleDownload = async () => {
    if (isBusy) return;
    setBusy(true);
    setError(null);
    try {
      const url = await ensureUrl(false);
      showHint(save_result_hint(await save_file_from_url(url, name)));
    } catch {
      setError('не удалось сохранить файл');
    } finally {
      setBusy(false);
    }
  };

  const handleOpen = async () => {
    if (isBusy) return;
    setBusy(true);
    setError(null);
    try {
      window.open(await ensureUrl(true), '_blank', 'noopener,noreferrer');
    } catch {
      setError('не удалось загрузить файл');
    } finally {
      setBusy(false);
    }
  };

  const canOpen = (is_pdf(attachment.mime, name) || isVideo) && !preview;
  const buttons = (
    <div className="file-card__actions">
      <button type="button" disabled={isBusy} onClick={handleDownload}>
        {isBusy ? download_button_label(bytes.progress) : 'Скачать'}
      </button>
      {(canOpen || (isNarrow && isImage)) && (
        <button type="button" disabled={isBusy} onClick={handleOpen}>
          Открыть
        </button>
      )}
    </div>
  );

  return (
    <div ref={rootRef} className="file-card">
      <div className="file-card__head">
        <span className="file-card__name" dir="auto" title={display_file_name(name)}>
          {display_file_name(name)}
        </span>
        {size !== null && <span className="file-card__size"> · {format_byte_size(size)}</span>}
      </div>
      {preview && !previewFailed && (
        <button type="button" className="file-card__preview" aria-label="Открыть изображение крупнее" onClick={() => setViewerOpen(true)}>
          <img src={preview.url} alt="" loading="lazy" decoding="async" onError={() => setPreviewFailed(true)} />
        </button>
      )}
      {isNarrow && previewFailed && <div className="file-card__note">Предпросмотр недоступен для этого формата.</div>}
      {videoUrl && <video className="file-card__video" src={videoUrl} controls playsInline preload="metadata" />}
      {isNarrow && !isImage && !isVideo && <div className="file-card__note">Файл можно открыть или скачать обычными кнопками.</div>}
      {buttons}
      {isBusy && <div className="file-card__line">{download_line(bytes.progress)}</div>}
      {hint && <div className="file-card__line">{hint}</div>}
      {error && <div className="file-card__error">{error}</div>}
      <LazyImageViewer
        isOpen={isViewerOpen && !!preview}
        fullUrl={preview?.fullUrl ?? ''}
        previewUrl={preview?.url}
        onClose={() => setViewerOpen(false)}
        onSave={async () => showHint(save_result_hint(await save_file_from_url(preview!.fullUrl, name)))}
      />
    </div>
  );
}

export const file_card = memo(FileCard);
export { file_card as FileCard };
