import { memo, useEffect, useState } from 'react';
import { display_host, is_http_url, link_target_for } from '../display/linkRules';
import { fetch_link_preview, fetch_link_preview_image, type LinkPreviewAnswer } from './linkPreviewApi';
import { read_link_preview, write_link_preview } from './linkPreviewCache';
import { useObjectUrls } from './useObjectUrls';
import './AttachmentCards.css';

type Props = {
  url: string;
  shouldLoadPicture: boolean;
  /** Told when the answer has nothing to show, so a message that is only this address can show it as text. */
  onNothingToShow?: () => void;
};

type Preview = { kind: 'loading' } | { kind: 'failed' } | { kind: 'shown'; answer: LinkPreviewAnswer; pictureUrl: string | null };

async function load_preview(url: string, shouldLoadPicture: boolean, makeUrl: (bytes: Uint8Array, mime: string) => string): Promise<Preview> {
  const cached = await read_link_preview(url).catch(() => null);
  if (cached) return { kind: 'shown', answer: cached.meta, pictureUrl: cached.image ? makeUrl(cached.image.bytes, cached.image.mime) : null };
  const answer = await fetch_link_preview(url);
  let picture: { bytes: Uint8Array; mime: string } | null = null;
  if (answer.ok && answer.imageProxyUrl && shouldLoadPicture) {
    picture = await fetch_link_preview_image(answer.imageProxyUrl).catch(() => null);
  }
  if (!answer.fallback) void write_link_preview(url, answer, picture?.bytes ?? null, picture?.mime ?? null).catch(() => undefined);
  return { kind: 'shown', answer, pictureUrl: picture ? makeUrl(picture.bytes, picture.mime) : null };
}

function is_empty(preview: Preview): boolean {
  return preview.kind === 'shown' && !preview.answer.ok && !preview.answer.title && !preview.answer.description && !preview.pictureUrl;
}

/** The preview of the first address of a message: its picture, host, title and description. */
function LinkPreviewCard({ url, shouldLoadPicture, onNothingToShow }: Props) {
  const makeUrl = useObjectUrls(url);
  const [preview, setPreview] = useState<Preview>({ kind: 'loading' });
  useEffect(() => {
    let isCurrent = true;
    setPreview({ kind: 'loading' });
    load_preview(url, shouldLoadPicture, makeUrl)
      .then((next) => isCurrent && setPreview(next))
      .catch(() => isCurrent && setPreview({ kind: 'failed' }));
    return () => {
      isCurrent = false;
    };
  }, [url, shouldLoadPicture, makeUrl]);
  const isEmpty = is_empty(preview);
  useEffect(() => {
    if (isEmpty) onNothingToShow?.();
  }, [isEmpty, onNothingToShow]);

  if (!is_http_url(url)) return null;
  const host = display_host(url);
  const linkProps = { href: url, target: link_target_for(url), rel: 'noopener noreferrer' };
  if (preview.kind === 'loading') return <div className="bubble__link-preview bubble__link-preview--loading">…</div>;
  if (preview.kind === 'failed') {
    return (
      <a className="bubble__link-preview" {...linkProps}>
        <span className="bubble__link-preview-body">
          <span className="bubble__link-preview-host">{host}</span>
          <span className="bubble__link-preview-title">{host}</span>
          <span className="bubble__link-preview-desc">превью не загрузилось</span>
        </span>
      </a>
    );
  }
  const { answer, pictureUrl } = preview;
  if (is_empty(preview)) return null;
  return (
    <a className={answer.fallback ? 'bubble__link-preview bubble__link-preview--fallback' : 'bubble__link-preview'} {...linkProps}>
      {pictureUrl && <img className="bubble__link-preview-img" src={pictureUrl} alt="" loading="lazy" />}
      <span className="bubble__link-preview-body">
        <span className="bubble__link-preview-host">{host}</span>
        <span className="bubble__link-preview-title" dir="auto">
          {answer.title ?? answer.siteName ?? url}
        </span>
        {answer.fallback && <span className="bubble__link-preview-flag">только ссылка</span>}
        {answer.description && (
          <span className="bubble__link-preview-desc" dir="auto">
            {answer.description}
          </span>
        )}
      </span>
    </a>
  );
}

export const link_preview_card = memo(LinkPreviewCard);
export { link_preview_card as LinkPreviewCard };
