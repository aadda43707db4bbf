import { useEffect, useRef, useState } from 'react';
import Cropper from 'cropperjs';
import { cropped_file_name, scaled_for_cropping } from './imageScaling';
import './ImageCropDialog.css';

const MAX_OUTPUT_EDGE = 4096;

// A fixed crop box over a picture that moves beneath it: guides, a centre mark and the shade.
// Avatars take the square form, so the picture fills a square frame the same way everywhere.
function crop_template(isSquare: boolean): string {
  return (
    '<cropper-canvas>' +
    '<cropper-image translatable scalable></cropper-image>' +
    '<cropper-shade></cropper-shade>' +
    '<cropper-handle action="move" plain></cropper-handle>' +
    `<cropper-selection initial-coverage="1"${isSquare ? ' aspect-ratio="1"' : ''}>` +
    '<cropper-grid role="grid" bordered covered></cropper-grid>' +
    '<cropper-crosshair centered></cropper-crosshair>' +
    '</cropper-selection>' +
    '</cropper-canvas>'
  );
}

type Props = { file: File; onDone(file: File): void; onBack(): void; isSquare?: boolean };

/** "Кадрирование": crops the previewed photo; the result replaces it in the preview. */
export default function ImageCropDialog({ file, onDone, onBack, isSquare = false }: Props) {
  const stageRef = useRef<HTMLDivElement>(null);
  const cropper = useRef<Cropper | null>(null);
  const [isReady, setReady] = useState(false);
  const [isWorking, setWorking] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let isCurrent = true;
    let url: string | null = null;
    setReady(false);
    setError(null);
    scaled_for_cropping(file)
      .then((scaled) => {
        url = scaled.url;
        if (!isCurrent || !stageRef.current) return;
        const image = new Image();
        image.src = scaled.url;
        image.alt = '';
        stageRef.current.replaceChildren(image);
        cropper.current = new Cropper(image, { template: crop_template(isSquare), container: stageRef.current });
        void cropper.current.getCropperImage()?.$ready(() => {
          cropper.current?.getCropperImage()?.$center('contain');
          // Two frames, so the stage shows only once the picture sits in place.
          requestAnimationFrame(() => requestAnimationFrame(() => isCurrent && setReady(true)));
        });
      })
      .catch((reason: unknown) => isCurrent && setError(reason instanceof Error ? reason.message : String(reason)));
    return () => {
      isCurrent = false;
      cropper.current?.destroy();
      cropper.current = null;
      if (url) URL.revokeObjectURL(url);
    };
  }, [file, isSquare]);

  const handleReset = () => {
    const image = cropper.current?.getCropperImage();
    image?.$resetTransform();
    image?.$center('contain');
    cropper.current?.getCropperSelection()?.$reset();
  };

  const handleDone = async () => {
    const selection = cropper.current?.getCropperSelection();
    if (!selection || selection.width < 1 || selection.height < 1) {
      setError('Некорректная область кадрирования');
      return;
    }
    setWorking(true);
    try {
      const scale = Math.min(1, MAX_OUTPUT_EDGE / Math.max(selection.width, selection.height));
      const canvas = await selection.$toCanvas({ width: Math.round(selection.width * scale), height: Math.round(selection.height * scale) });
      const context = canvas.getContext('2d');
      if (context) context.imageSmoothingQuality = 'high';
      const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
      if (!blob) throw new Error('Не удалось закодировать изображение');
      onDone(new File([blob], cropped_file_name(file.name), { type: 'image/png' }));
    } catch (reason) {
      setError(reason instanceof Error && reason.message ? reason.message : 'Не удалось закодировать изображение');
    } finally {
      setWorking(false);
    }
  };

  return (
    <div className="dialog-frame__backdrop image-crop__backdrop" aria-label="Назад к превью" onClick={(event) => event.target === event.currentTarget && onBack()}>
      <div className="dialog-frame image-crop" role="dialog" aria-modal="true" aria-label="Кадрирование">
        <h2>Кадрирование</h2>
        {!isReady && !error && <div>Подготовка…</div>}
        <div ref={stageRef} className={isReady ? 'image-crop__stage image-crop__stage--ready' : 'image-crop__stage'} />
        {error && (
          <div className="image-crop__error" role="alert">
            {error}
          </div>
        )}
        <div className="dialog-frame__actions">
          <button type="button" onClick={onBack}>
            Назад
          </button>
          <button type="button" disabled={!isReady} onClick={handleReset}>
            Сбросить
          </button>
          <button type="button" disabled={!isReady || isWorking} onClick={handleDone}>
            {isWorking ? '…' : 'Готово'}
          </button>
        </div>
      </div>
    </div>
  );
}
