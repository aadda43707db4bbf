import { Suspense, useEffect, useState } from 'react';
import { LazyImageCropDialog } from '../../ui';
import '../styles/chatDialogs.css';

type Props = { file: File; onAdd(file: File): void; onClose(): void };

/** "Фото": one picked picture, to crop or to add to the draft ("Отправить" does not send yet). */
export function ImageSendPreview({ file, onAdd, onClose }: Props) {
  const [current, setCurrent] = useState(file);
  const [url, setUrl] = useState<string | null>(null);
  const [isCropping, setCropping] = useState(false);
  useEffect(() => {
    const next = URL.createObjectURL(current);
    setUrl(next);
    return () => URL.revokeObjectURL(next);
  }, [current]);
  return (
    <div className="dialog-frame__backdrop image-send-preview__backdrop" aria-label="Закрыть" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div className="dialog-frame image-send-preview" role="dialog" aria-modal="true" aria-label="Фото">
        {url && <img src={url} alt="" />}
        <div className="dialog-frame__actions">
          <button type="button" onClick={onClose}>
            Отмена
          </button>
          <button type="button" onClick={() => setCropping(true)}>
            Кадрировать
          </button>
          <button type="button" onClick={() => onAdd(current)}>
            Отправить
          </button>
        </div>
      </div>
      {isCropping && (
        <Suspense fallback={null}>
          <LazyImageCropDialog
            file={current}
            onBack={() => setCropping(false)}
            onDone={(cropped) => {
              setCurrent(cropped);
              setCropping(false);
            }}
          />
        </Suspense>
      )}
    </div>
  );
}
