// Panning the strip by hand: a primary-button press (a finger scrolls the strip natively) on the strip outside any column, button,
// link, field or menu, then moving the pointer, scrolls the strip sideways by the pointer's
// travel. The pointer is captured, so the pan follows it off the strip.
import { useEffect, useState, type RefObject } from 'react';

const NOT_FOR_PANNING = '.board-column, button, a, input, textarea, select, [role="menu"]';

export function useStripPanning(stripRef: RefObject<HTMLElement>, isEnabled: boolean): boolean {
  const [isPanning, setPanning] = useState(false);
  useEffect(() => {
    const strip = stripRef.current;
    if (!strip || !isEnabled) return undefined;
    let pan: { pointerId: number; startX: number; startScroll: number } | null = null;
    const onDown = (event: PointerEvent) => {
      if (event.button !== 0 || event.pointerType === 'touch' || !(event.target instanceof Element) || event.target.closest(NOT_FOR_PANNING)) return;
      pan = { pointerId: event.pointerId, startX: event.clientX, startScroll: strip.scrollLeft };
      strip.setPointerCapture(event.pointerId);
      setPanning(true);
    };
    const onMove = (event: PointerEvent) => {
      if (pan?.pointerId !== event.pointerId) return;
      strip.scrollLeft = pan.startScroll - (event.clientX - pan.startX);
    };
    const onUp = (event: PointerEvent) => {
      if (pan?.pointerId !== event.pointerId) return;
      pan = null;
      setPanning(false);
    };
    strip.addEventListener('pointerdown', onDown);
    strip.addEventListener('pointermove', onMove);
    strip.addEventListener('pointerup', onUp);
    strip.addEventListener('pointercancel', onUp);
    return () => {
      strip.removeEventListener('pointerdown', onDown);
      strip.removeEventListener('pointermove', onMove);
      strip.removeEventListener('pointerup', onUp);
      strip.removeEventListener('pointercancel', onUp);
      setPanning(false);
    };
  }, [stripRef, isEnabled]);
  return isPanning;
}
