import { useCallback, useRef, useState, type MouseEvent as ReactMouseEvent, type WheelEvent as ReactWheelEvent } from 'react';
import { TransformComponent, TransformWrapper } from 'react-zoom-pan-pinch';
import { use_mobile_layout, useOverlayHistoryEntry } from '../core';
import { useProgressivePicture } from './useProgressivePicture';
import { useViewerOpenEffects } from './useViewerOpenEffects';
import { useViewerSwipe } from './useViewerSwipe';
import { useViewport } from './useViewport';
import { fitted_size, hits_contained_picture, MAX_ZOOM, MIN_ZOOM, WHEEL_NAV_GAP_MS, wheel_navigation, ZOOMED_ABOVE } from './viewerGestures';
import '../styles/chatDialogs.css';

export type ImageViewerProps = {
  fullUrl: string;
  previewUrl?: string | null;
  onClose(): void;
  onPrevious?: () => void;
  onNext?: () => void;
  onSave?: () => Promise<unknown>;
  saveLabel?: string;
  onCopy?: () => Promise<unknown>;
  copyLabel?: string;
};

type Busy = 'save' | 'copy' | null;

/** The full-screen picture with zoom, swipes and the save and copy buttons. */
export default function ImageViewer(props: ImageViewerProps) {
  const { fullUrl, previewUrl, onClose, onPrevious, onNext, onSave, onCopy } = props;
  useViewerOpenEffects({ onClose, onPrevious, onNext });
  useOverlayHistoryEntry(onClose);
  const isNarrow = use_mobile_layout();
  const viewport = useViewport();
  const picture = useProgressivePicture(fullUrl, previewUrl);
  const [scale, setScale] = useState(1);
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<string | null>(null);
  const wheelBlockedUntil = useRef(0);
  const pictureRef = useRef<HTMLImageElement>(null);
  const isZoomed = scale > ZOOMED_ABOVE;
  const swipe = useViewerSwipe({ isZoomed, isNarrow, viewport, onClose, onPrevious, onNext });
  const box = fitted_size(picture.natural, viewport);

  const run = useCallback(
    async (kind: Exclude<Busy, null>, action: () => Promise<unknown>, failure: string) => {
      if (busy) return;
      setBusy(kind);
      setError(null);
      try {
        await action();
      } catch {
        setError(failure);
      } finally {
        setBusy(null);
      }
    },
    [busy],
  );

  const handleWheel = (event: ReactWheelEvent<HTMLDivElement>) => {
    if ((!onPrevious && !onNext) || isZoomed || (event.target as HTMLElement).closest('button')) return;
    const move = wheel_navigation(event.deltaX, event.deltaY, Date.now(), wheelBlockedUntil.current);
    if (!move) return;
    wheelBlockedUntil.current = Date.now() + WHEEL_NAV_GAP_MS;
    if (move === 'previous') onPrevious?.();
    else onNext?.();
  };

  const handleClick = (event: ReactMouseEvent<HTMLDivElement>) => {
    if (swipe.takeSuppressedClick()) return;
    const target = event.target as HTMLElement;
    if (target.closest('button')) return;
    if (target === pictureRef.current) {
      if (isZoomed) return;
      const rect = target.getBoundingClientRect();
      if (hits_contained_picture({ x: event.clientX, y: event.clientY }, rect, picture.natural)) return;
    }
    onClose();
  };

  const className = [
    'image-viewer',
    picture.isLoading && 'image-viewer--loading',
    swipe.isSnappingBack && 'image-viewer--snap-back',
  ]
    .filter(Boolean)
    .join(' ');

  return (
    <div
      className={className}
      role="dialog"
      aria-modal="true"
      aria-label="Просмотр изображения"
      style={{ transform: swipe.offsetY ? `translateY(${swipe.offsetY}px)` : undefined, opacity: swipe.opacity }}
      onClick={handleClick}
      onWheel={handleWheel}
      {...swipe.handlers}
    >
      <TransformWrapper
        key={fullUrl}
        initialScale={1}
        minScale={MIN_ZOOM}
        maxScale={MAX_ZOOM}
        centerOnInit
        limitToBounds
        wheel={{ step: 0.0045 }}
        doubleClick={{ mode: 'toggle', step: 0.85, animationTime: 200 }}
        panning={{ disabled: !isZoomed }}
        onTransform={(_ref, state) => setScale(state.scale)}
      >
        <TransformComponent wrapperStyle={{ width: '100vw', height: '100vh' }} contentClass="image-viewer__stage" contentStyle={{ width: '100vw', height: '100vh' }}>
          <img
            ref={pictureRef}
            className="image-viewer__img"
            src={picture.shownUrl}
            alt=""
            draggable={false}
            style={{ width: box.width, height: box.height }}
          />
        </TransformComponent>
      </TransformWrapper>
      <div className="image-viewer__toolbar">
        <button
          type="button"
          className="image-viewer__btn"
          disabled={!onSave || (busy !== null && busy !== 'save')}
          aria-busy={busy === 'save'}
          onClick={() => onSave && void run('save', onSave, 'Не удалось сохранить')}
        >
          {busy === 'save' ? '…' : props.saveLabel ?? 'Сохранить'}
        </button>
        <button
          type="button"
          className="image-viewer__btn"
          disabled={!onCopy || (busy !== null && busy !== 'copy')}
          aria-busy={busy === 'copy'}
          onClick={() => onCopy && void run('copy', onCopy, 'Не удалось скопировать изображение')}
        >
          {busy === 'copy' ? '…' : props.copyLabel ?? 'Копировать'}
        </button>
        <button type="button" className="image-viewer__btn" aria-label="Закрыть" onClick={onClose}>
          ×
        </button>
      </div>
      <button type="button" className="image-viewer__nav image-viewer__nav--prev" aria-label="Предыдущее изображение" disabled={!onPrevious} onClick={onPrevious}>
        ‹
      </button>
      <button type="button" className="image-viewer__nav image-viewer__nav--next" aria-label="Следующее изображение" disabled={!onNext} onClick={onNext}>
        ›
      </button>
      {error && (
        <div className="image-viewer__error" role="alert">
          {error}
        </div>
      )}
      {picture.isLoading && <div className="image-viewer__status">Загружаем…</div>}
    </div>
  );
}
