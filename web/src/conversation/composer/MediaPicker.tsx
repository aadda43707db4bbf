import { useEffect, useRef, useState } from 'react';
import { icon_emoji_label, icon_emoji_picture_path, ordered_icon_keys, picker_sticker_packs, push_recent_icon_key, read_picker_tab, sticker_picture_path, write_picker_tab } from '../core';
import { MaskIcon } from '../../ui';

type Props = {
  hasEmoji: boolean;
  hasStickers: boolean;
  onEmoji(key: string): void;
  onSticker(packId: string, stickerId: string): void;
  onClose(): void;
};

/** The emoji and sticker popover: the icon catalogue (recent first) and the sticker pack. */
export default function MediaPicker({ hasEmoji, hasStickers, onEmoji, onSticker, onClose }: Props) {
  const rootRef = useRef<HTMLDivElement>(null);
  const [tab, setTab] = useState(() => (hasEmoji && hasStickers ? read_picker_tab() : hasEmoji ? 'emoji' : 'sticker'));
  const [keys, setKeys] = useState(() => ordered_icon_keys());
  useEffect(() => {
    const handleDown = (event: MouseEvent) => {
      const target = event.target as Element;
      if (rootRef.current?.contains(target) || target.closest?.('.chat-shell__picker-btn')) return;
      onClose();
    };
    document.addEventListener('mousedown', handleDown);
    return () => document.removeEventListener('mousedown', handleDown);
  }, [onClose]);
  const choose = (next: 'emoji' | 'sticker') => {
    setTab(next);
    write_picker_tab(next);
  };
  const pickEmoji = (key: string) => {
    setKeys(ordered_icon_keys(push_recent_icon_key(key)));
    onEmoji(key);
  };
  return (
    <div ref={rootRef} className="chat-shell__media-picker" role="dialog" aria-label="Выбор эмодзи или стикера" onMouseDown={(event) => event.preventDefault()}>
      {hasEmoji && hasStickers && (
        <div className="chat-shell__media-picker-tabs" role="tablist">
          <button type="button" role="tab" className="chat-shell__media-picker-tab" aria-selected={tab === 'emoji'} onClick={() => choose('emoji')}>
            Эмодзи
          </button>
          <button type="button" role="tab" className="chat-shell__media-picker-tab" aria-selected={tab === 'sticker'} onClick={() => choose('sticker')}>
            Стикеры
          </button>
        </div>
      )}
      <div className="chat-shell__media-picker-grid">
        {tab === 'emoji'
          ? keys.map((key) => (
              <button key={key} type="button" className="chat-shell__media-picker-item" aria-label={icon_emoji_label(key)} title={icon_emoji_label(key)} onClick={() => pickEmoji(key)}>
                <MaskIcon maskUrl={icon_emoji_picture_path(key)} size={32} />
                <span className="chat-shell__media-picker-item-label">{icon_emoji_label(key)}</span>
              </button>
            ))
          : picker_sticker_packs().flatMap((pack) =>
              pack.stickers.map((sticker) => (
                <button key={`${pack.id}/${sticker.id}`} type="button" className="chat-shell__media-picker-item" aria-label={sticker.label} onClick={() => onSticker(pack.id, sticker.id)}>
                  {pack.tinted ? (
                    <MaskIcon className="chat-shell__media-picker-sticker" maskUrl={sticker_picture_path(pack.id, sticker.id) ?? ''} size={56} />
                  ) : (
                    <img className="chat-shell__media-picker-sticker" src={sticker_picture_path(pack.id, sticker.id) ?? ''} alt="" />
                  )}
                  <span className="chat-shell__media-picker-item-label">{sticker.label}</span>
                </button>
              )),
            )}
      </div>
    </div>
  );
}
