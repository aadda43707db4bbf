// The one-item menu that pins or unpins a sidebar entity, opened by a long press or right click.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { MaskIcon } from './MaskIcon';
import { clamp_menu_position, type Point } from './longPress';
import './PinMenu.css';

type Props = { at: Point; isPinned: boolean; onToggle: () => void; onClose: () => void };

export function PinMenu({ at, isPinned, onToggle, onClose }: Props) {
  const menuRef = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState(at);
  useLayoutEffect(() => {
    const menu = menuRef.current;
    if (!menu) return;
    setPosition(clamp_menu_position(at, { width: menu.offsetWidth, height: menu.offsetHeight }, { width: window.innerWidth, height: window.innerHeight }));
  }, [at]);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [onClose]);
  return createPortal(
    <div className="sidebar-ctx-menu__backdrop" onClick={onClose} onContextMenu={(event) => event.preventDefault()}>
      <div ref={menuRef} className="sidebar-ctx-menu" role="menu" style={{ left: position.x, top: position.y }} onClick={(event) => event.stopPropagation()}>
        <button
          type="button"
          role="menuitem"
          className="sidebar-ctx-menu__item"
          onClick={() => {
            onToggle();
            onClose();
          }}
        >
          <MaskIcon name={isPinned ? 'pin-off' : 'pin'} size={16} />
          {isPinned ? 'Открепить' : 'Закрепить'}
        </button>
      </div>
    </div>,
    document.body,
  );
}
