import { useEffect, useState } from 'react';
import { allowed_factors, credits_label, UPSCALE_FACTORS, type PictureSize, type UpscaleBackend, type UpscaleFactor } from './upscaleRules';
import './AttachmentCards.css';

/** What the studio's pricing offers for chat pictures; the studio module fills it from its usage. */
export type UpscaleOffer = {
  backends: UpscaleBackend[];
  preferredBackend: UpscaleBackend;
  cost(backend: UpscaleBackend, factor: UpscaleFactor): number;
  /** The studio's aspect ratio nearest to a picture's size. */
  aspectFor(width: number, height: number): string;
};

export type UpscaleRequest = {
  sourceMessageId: string;
  aspectRatio: string;
  factor: UpscaleFactor;
  format: 'png' | 'jpeg';
  backend: UpscaleBackend;
};

export type UpscaleHook = { offer: UpscaleOffer; onRequest(request: UpscaleRequest): void };

const BACKEND_TEXT: Record<UpscaleBackend, { label: string; note: string }> = {
  esrgan: { label: 'ESRGAN', note: 'Real-ESRGAN. Дешево и быстро.' },
  imagen: { label: 'Imagen 4', note: 'Дорого и круто.' },
};

type Props = { hook: UpscaleHook; sourceMessageId: string; size: PictureSize; onClose(): void };

export function UpscaleDialog({ hook, sourceMessageId, size, onClose }: Props) {
  const { offer } = hook;
  const allowed = allowed_factors(size);
  const [backend, setBackend] = useState<UpscaleBackend>(offer.preferredBackend);
  const [factor, setFactor] = useState<UpscaleFactor>(allowed[0] ?? 2);
  const [format, setFormat] = useState<'png' | 'jpeg'>('png');
  useEffect(() => {
    const handleKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    window.addEventListener('keydown', handleKey);
    return () => window.removeEventListener('keydown', handleKey);
  }, [onClose]);
  const fits = allowed.includes(factor);
  const confirm = () => {
    if (!fits) return;
    onClose();
    const aspectRatio = size ? offer.aspectFor(size.width, size.height) : '1:1';
    hook.onRequest({ sourceMessageId, aspectRatio, factor, format, backend });
  };
  return (
    <div className="upscale-dialog__backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div className="upscale-dialog" role="dialog" aria-modal="true" aria-label="Увеличить изображение">
        <div className="upscale-dialog__eyebrow">чат с ¤</div>
        <h2>Увеличить изображение</h2>
        {offer.backends.length > 1 && (
          <fieldset className="upscale-dialog__group" aria-label="Модель апскейла">
            <legend>Модель</legend>
            {offer.backends.map((id) => (
              <button key={id} type="button" className={id === backend ? 'upscale-dialog__option is-selected' : 'upscale-dialog__option'} aria-pressed={id === backend} title={BACKEND_TEXT[id].note} onClick={() => setBackend(id)}>
                {BACKEND_TEXT[id].label}
              </button>
            ))}
          </fieldset>
        )}
        <fieldset className="upscale-dialog__group">
          <legend>Масштаб</legend>
          {UPSCALE_FACTORS.map((option) => (
            <button
              key={option}
              type="button"
              className={option === factor ? 'upscale-dialog__option is-selected' : 'upscale-dialog__option'}
              aria-pressed={option === factor}
              disabled={!allowed.includes(option)}
              onClick={() => setFactor(option)}
            >
              ×{option} · {credits_label(offer.cost(backend, option))}
            </button>
          ))}
        </fieldset>
        <p className="upscale-dialog__note">
          {size
            ? 'Лимит сервиса: площадь результата не больше ~17 Мп; варианты, не помещающиеся в лимит, отключены.'
            : 'Размер исходника неизвестен — доступен только ×2 (остальные множители после появления размеров в сообщении).'}
        </p>
        <fieldset className="upscale-dialog__group">
          <legend>Формат файла</legend>
          {(['png', 'jpeg'] as const).map((option) => (
            <button key={option} type="button" className={option === format ? 'upscale-dialog__option is-selected' : 'upscale-dialog__option'} aria-pressed={option === format} onClick={() => setFormat(option)}>
              {option.toUpperCase()}
            </button>
          ))}
        </fieldset>
        <p className="upscale-dialog__note">
          Сервис вернёт улучшенное изображение отдельным сообщением. Стоимость: <b>{credits_label(offer.cost(backend, factor))}</b>.
        </p>
        <div className="upscale-dialog__actions">
          <button type="button" onClick={onClose}>
            Отмена
          </button>
          <button type="button" disabled={!fits} onClick={confirm}>
            Увеличить
          </button>
        </div>
      </div>
    </div>
  );
}
