import { useEffect, useRef } from 'react';
import { MAX_PHOTOS } from './fileRouting';

export type AttachChoice = 'photo' | 'camera' | 'video' | 'file';

type Props = { photoCount: number; isMobileHost: boolean; onChoose(choice: AttachChoice): void; onClose(): void };

/** "Фото", "Камера" (mobile host), "Видео", "Файл"; closes on a press outside and on Escape. */
export function AttachMenu({ photoCount, isMobileHost, onChoose, onClose }: Props) {
  const menuRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const handleDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (menuRef.current?.contains(target) || (target as Element).closest?.('.chat-shell__attach-btn')) return;
      onClose();
    };
    const handleKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    document.addEventListener('pointerdown', handleDown);
    document.addEventListener('keydown', handleKey);
    return () => {
      document.removeEventListener('pointerdown', handleDown);
      document.removeEventListener('keydown', handleKey);
    };
  }, [onClose]);
  const isFull = photoCount >= MAX_PHOTOS;
  const item = (choice: AttachChoice, label: string, extra: { disabled?: boolean; title?: string } = {}) => (
    <button type="button" role="menuitem" className="chat-shell__attach-menu-item" {...extra} onClick={() => onChoose(choice)}>
      {label}
    </button>
  );
  return (
    <div ref={menuRef} className="chat-shell__attach-menu" role="menu">
      {item('photo', photoCount > 0 ? `Фото (${photoCount}/${MAX_PHOTOS})` : 'Фото', isFull ? { disabled: true, title: `Максимум ${MAX_PHOTOS} фото в одном сообщении` } : {})}
      {isMobileHost && item('camera', 'Камера')}
      {item('video', 'Видео')}
      {item('file', 'Файл')}
    </div>
  );
}
