// Where a scrolled element stands: its scroll offset along one axis and the size of its visible
// stretch, kept current through scrolling (once a frame) and resizing.
import { useEffect, useState, type RefObject } from 'react';

export type ScrollView = { offset: number; size: number };

export function useScrollView(ref: RefObject<HTMLElement>, axis: 'x' | 'y', fallbackSize: number): ScrollView {
  const [view, setView] = useState<ScrollView>({ offset: 0, size: fallbackSize });
  useEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    let frame = 0;
    const read = () => {
      frame = 0;
      const next = axis === 'x' ? { offset: element.scrollLeft, size: element.clientWidth } : { offset: element.scrollTop, size: element.clientHeight };
      setView((current) => (current.offset === next.offset && current.size === next.size ? current : next));
    };
    const onScroll = () => {
      if (frame === 0) frame = requestAnimationFrame(read);
    };
    read();
    element.addEventListener('scroll', onScroll, { passive: true });
    const resize = new ResizeObserver(onScroll);
    resize.observe(element);
    return () => {
      element.removeEventListener('scroll', onScroll);
      resize.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [ref, axis]);
  return view;
}
