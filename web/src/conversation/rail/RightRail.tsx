// The right rail of a wide conversation pane: its panels stacked, and a handle on its left edge
// that resizes it. The width is stored when a drag ends.
import { useCallback, useRef, type PointerEvent, type ReactNode } from 'react';
import { dragged_rail_width } from './railLayout';
import './RightRail.css';

type Props = {
  width: number;
  onWidthChange: (width: number) => void;
  onWidthCommit: (width: number) => void;
  children: ReactNode;
};

export function RightRail({ width, onWidthChange, onWidthCommit, children }: Props) {
  const drag = useRef<{ x: number; width: number } | null>(null);
  const current = useRef(width);
  current.current = width;

  const onPointerDown = useCallback((event: PointerEvent<HTMLDivElement>) => {
    drag.current = { x: event.clientX, width: current.current };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  }, []);
  const onPointerMove = useCallback(
    (event: PointerEvent<HTMLDivElement>) => {
      if (drag.current) onWidthChange(dragged_rail_width(drag.current.width, drag.current.x, event.clientX));
    },
    [onWidthChange],
  );
  const finish = useCallback(() => {
    if (!drag.current) return;
    drag.current = null;
    onWidthCommit(current.current);
  }, [onWidthCommit]);

  return (
    <aside className="chat-shell__right-rail" aria-label="Контекст чата" style={{ width, flexBasis: width }}>
      <div
        className="chat-shell__right-rail-handle"
        role="separator"
        aria-orientation="vertical"
        aria-label="Изменить ширину панели"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={finish}
        onPointerCancel={finish}
        onLostPointerCapture={finish}
      />
      <div className="chat-shell__right-rail-panels">{children}</div>
    </aside>
  );
}
