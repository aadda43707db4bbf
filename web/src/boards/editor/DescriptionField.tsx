// The description, shown as message text, or "Добавить описание"; a click turns it into a text
// area of five lines until it loses focus. An emptied description is stored as none.
import { useEffect, useRef, useState, type ComponentType, type KeyboardEvent, type MouseEvent } from 'react';

type Props = { description: string | null; MessageText: ComponentType<{ text: string }>; onChange(description: string | null): void };

/**
 * Whether a press is under way, while `isWatching`. Focus leaves the text area on the press of
 * another control; the area folds only once that press has ended, so the control under the
 * pointer does not move away before its click lands.
 */
function usePressUnderWay(isWatching: boolean) {
  const pressed = useRef(false);
  useEffect(() => {
    if (!isWatching) return undefined;
    const down = () => {
      pressed.current = true;
    };
    const up = () => {
      pressed.current = false;
    };
    document.addEventListener('pointerdown', down, true);
    document.addEventListener('pointerup', up, true);
    document.addEventListener('pointercancel', up, true);
    return () => {
      document.removeEventListener('pointerdown', down, true);
      document.removeEventListener('pointerup', up, true);
      document.removeEventListener('pointercancel', up, true);
    };
  }, [isWatching]);
  return pressed;
}

export function DescriptionField({ description, MessageText, onChange }: Props) {
  const [isEditing, setEditing] = useState(false);
  const pressed = usePressUnderWay(isEditing);
  const stopEditing = () => {
    if (!pressed.current) return setEditing(false);
    // After the press's click: pointerup, mouseup and click run before this timer.
    const fold = () => setTimeout(() => setEditing(false), 0);
    document.addEventListener('pointerup', fold, { once: true, capture: true });
  };
  if (isEditing) {
    return (
      <textarea
        className="card-editor__input card-description__area"
        rows={5}
        autoFocus
        maxLength={20_000}
        aria-label="Описание"
        value={description ?? ''}
        onChange={(event) => onChange(event.target.value === '' ? null : event.target.value)}
        onBlur={stopEditing}
      />
    );
  }
  // Links in the text open as links; a click anywhere else starts editing.
  const edit = (event: MouseEvent | KeyboardEvent) => {
    if (event.target instanceof Element && event.target.closest('a')) return;
    setEditing(true);
  };
  return (
    <div
      className="card-description__shown"
      role="button"
      tabIndex={0}
      onClick={edit}
      onKeyDown={(event) => (event.key === 'Enter' || event.key === ' ') && event.target === event.currentTarget && edit(event)}
    >
      {description ? <MessageText text={description} /> : <span className="card-editor__hint">Добавить описание</span>}
    </div>
  );
}
