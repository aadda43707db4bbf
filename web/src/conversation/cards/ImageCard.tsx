import { memo, useEffect, useState } from 'react';
import { save_file_from_url } from '../saving/saveFile';
import { copy_image_to_clipboard } from '../saving/clipboardImage';
import { LazyImageViewer } from '../viewer/LazyImageViewer';
import { useAttachmentTransfer, type AttachmentScope, type CardRef } from './attachmentTransfer';
import { can_offer_upscale } from './upscaleRules';
import { UpscaleDialog, type UpscaleHook } from './UpscaleDialog';
import { useAttachmentBytes } from './useAttachmentBytes';
import { useLazyVisible } from './useLazyVisible';
import { useObjectUrls } from './useObjectUrls';
import './AttachmentCards.css';

type Props = {
  attachment: CardRef;
  scope: AttachmentScope;
  isInGallery?: boolean;
  /** A single direct-chat picture in an AI-bot chat can be upscaled. */
  upscale?: { hook: UpscaleHook; sourceMessageId: string } | null;
};

type Shown = { url: string; fullUrl: string };

const TYPE_EXTENSIONS: Record<string, string> = { 'image/png': 'png', 'image/webp': 'webp', 'image/gif': 'gif' };

export function image_file_name(ref: CardRef): string {
  return `image-${ref.blob_id.slice(0, 12)}.${TYPE_EXTENSIONS[(ref.mime ?? '').toLowerCase()] ?? 'jpg'}`;
}

function size_of(ref: CardRef): { width: number; height: number } | null {
  const { width, height } = ref as { width?: unknown; height?: unknown };
  return typeof width === 'number' && typeof height === 'number' && width > 0 && height > 0 ? { width, height } : null;
}

const copy_silently = (url: string) => copy_image_to_clipboard(url).catch(() => undefined);

/** A received picture: a skeleton until it is near the screen, then the picture that opens the viewer. */
function ImageCard({ attachment, scope, isInGallery = false, upscale }: Props) {
  const resetKey = `${attachment.blob_id}|${(attachment as { storage?: string }).storage ?? 'legacy'}`;
  const transfer = useAttachmentTransfer();
  const [rootRef, isVisible] = useLazyVisible<HTMLDivElement>(resetKey);
  const { load, signal: currentSignal } = useAttachmentBytes('image', attachment, scope, resetKey);
  const makeUrl = useObjectUrls(resetKey);
  const [shown, setShown] = useState<Shown | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [isViewerOpen, setViewerOpen] = useState(false);
  const [isUpscaleOpen, setUpscaleOpen] = useState(false);
  const size = size_of(attachment);

  useEffect(() => {
    setShown(null);
    setError(null);
  }, [resetKey]);

  useEffect(() => {
    if (!isVisible) return undefined;
    let isCurrent = true;
    const signal = currentSignal() ?? new AbortController().signal;
    const storage = (attachment as { storage?: string }).storage;
    (async (): Promise<Shown | null> => {
      if (storage === 'server' || storage === 'vault') {
        const url = await transfer.signed_url(attachment, signal);
        return url ? { url, fullUrl: url } : null;
      }
      if (storage === 'dm') {
        const urls = await transfer.dm_image_urls(attachment, signal);
        return urls ? { url: urls.preview, fullUrl: urls.full } : null;
      }
      if (storage === undefined) {
        const loaded = await load();
        const url = makeUrl(loaded.bytes, loaded.mime);
        return { url, fullUrl: url };
      }
      return null;
    })()
      .then((next) => {
        if (!isCurrent) return;
        if (next) setShown(next);
        else setError('не удалось показать изображение');
      })
      .catch(() => isCurrent && setError('не удалось показать изображение'));
    return () => {
      isCurrent = false;
    };
  }, [isVisible, attachment, transfer, load, currentSignal, makeUrl]);

  const aspect = isInGallery ? '1 / 1' : size ? `${size.width} / ${size.height}` : '4 / 3';
  const canUpscale = !!upscale && can_offer_upscale(size);
  return (
    <div ref={rootRef} className="image-card">
      {shown ? (
        <button
          type="button"
          className="bubble__media-button"
          aria-label="Открыть изображение крупнее"
          title="Открыть изображение. Его можно копировать, сохранять и вставлять в страницы обычным способом."
          onClick={() => setViewerOpen(true)}
          onCopy={(event) => {
            event.preventDefault();
            void copy_silently(shown.fullUrl);
          }}
        >
          <img className="bubble__media-img" src={shown.url} alt="" loading="lazy" decoding="async" style={{ aspectRatio: aspect }} />
        </button>
      ) : error ? (
        <div className="image-card__error">{error}</div>
      ) : (
        <div className="image-card__skeleton" style={{ aspectRatio: aspect }} aria-hidden="true" />
      )}
      {canUpscale && shown && (
        <button type="button" className="image-card__upscale" aria-label="Увеличить изображение с ¤" title="Увеличить изображение с ¤" onClick={() => setUpscaleOpen(true)}>
          ⤢
        </button>
      )}
      {isUpscaleOpen && upscale && <UpscaleDialog hook={upscale.hook} sourceMessageId={upscale.sourceMessageId} size={size} onClose={() => setUpscaleOpen(false)} />}
      <LazyImageViewer
        isOpen={isViewerOpen && !!shown}
        fullUrl={shown?.fullUrl ?? ''}
        previewUrl={shown?.url}
        onClose={() => setViewerOpen(false)}
        onSave={() => save_file_from_url(shown!.fullUrl, image_file_name(attachment))}
        onCopy={() => copy_image_to_clipboard(shown!.fullUrl)}
      />
    </div>
  );
}

export const image_card = memo(ImageCard);
export { image_card as ImageCard };
