import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { MaskIcon } from './MaskIcon';
import { place_menu } from './menuPlacement';
import './DropdownMenu.css';

export type DropdownMenuItem = {
  id: string;
  label: string;
  onSelect: () => void;
  danger?: boolean;
  disabled?: boolean;
  dividerBefore?: boolean;
};

type Props = {
  items: DropdownMenuItem[];
  /** The button's name (and tooltip). */
  title?: string;
  /** The open menu's name, where it is not the button's (a button "Действия" opening "Меню чатов"). */
  menuLabel?: string;
  className?: string;
};

/** An overflow button whose menu is rendered into the body, so no clipping parent can cut it off. */
export function DropdownMenu({ items, title = 'Меню', menuLabel, className }: Props) {
  const [isOpen, setOpen] = useState(false);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);

  const reposition = useCallback(() => {
    const button = buttonRef.current;
    if (!button) return;
    const rect = button.getBoundingClientRect();
    const menu = menuRef.current;
    const size = menu ? { width: menu.offsetWidth || null, height: menu.offsetHeight || null } : { width: null, height: null };
    setPosition(place_menu(rect, size, { width: window.innerWidth, height: window.innerHeight }));
  }, []);

  useLayoutEffect(() => {
    if (!isOpen) return;
    reposition();
    // A second pass once the menu has been laid out and can be measured.
    const frame = requestAnimationFrame(reposition);
    return () => cancelAnimationFrame(frame);
  }, [isOpen, reposition]);

  useEffect(() => {
    if (!isOpen) return;
    const close = () => setOpen(false);
    const handleKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    const handleMouseDown = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (target && (buttonRef.current?.contains(target) || menuRef.current?.contains(target))) return;
      close();
    };
    window.addEventListener('resize', reposition);
    // Capture: scrolling any element, not only the window, moves the button.
    window.addEventListener('scroll', reposition, true);
    document.addEventListener('keydown', handleKey);
    document.addEventListener('mousedown', handleMouseDown);
    return () => {
      window.removeEventListener('resize', reposition);
      window.removeEventListener('scroll', reposition, true);
      document.removeEventListener('keydown', handleKey);
      document.removeEventListener('mousedown', handleMouseDown);
    };
  }, [isOpen, reposition]);

  if (items.length === 0) return null;

  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className={className ? `dropdown-menu__button ${className}` : 'dropdown-menu__button'}
        title={title}
        aria-label={title}
        aria-haspopup="menu"
        aria-expanded={isOpen}
        onClick={() => setOpen((open) => !open)}
      >
        <MaskIcon name="ellipsis-vertical" size={18} />
      </button>
      {isOpen
        ? createPortal(
            <>
              <div className="dropdown-menu__backdrop" onMouseDown={() => setOpen(false)} />
              <div
                ref={menuRef}
                className="dropdown-menu"
                role="menu"
                aria-label={menuLabel ?? title}
                style={{ position: 'fixed', left: position?.left ?? -9999, top: position?.top ?? -9999 }}
              >
                {items.map((item) => (
                  <div key={item.id} className="dropdown-menu__group">
                    {item.dividerBefore ? <div className="dropdown-menu__divider" role="separator" /> : null}
                    <button
                      type="button"
                      role="menuitem"
                      className={item.danger ? 'dropdown-menu__item dropdown-menu__item--danger' : 'dropdown-menu__item'}
                      disabled={item.disabled}
                      aria-disabled={item.disabled || undefined}
                      onClick={() => {
                        if (item.disabled) return;
                        setOpen(false);
                        item.onSelect();
                      }}
                    >
                      {item.label}
                    </button>
                  </div>
                ))}
              </div>
            </>,
            document.body,
          )
        : null}
    </>
  );
}


