import { useEffect, useRef } from 'react';

/** While the viewer is open: the page does not scroll, Escape closes, the arrows navigate. */
export function useViewerOpenEffects(handlers: { onClose(): void; onPrevious?: () => void; onNext?: () => void }) {
  const handlersRef = useRef(handlers);
  handlersRef.current = handlers;
  useEffect(() => {
    const body = document.body;
    const previousOverflow = body.style.overflow;
    body.style.overflow = 'hidden';
    const handleKey = (event: KeyboardEvent) => {
      const current = handlersRef.current;
      if (event.key === 'Escape') current.onClose();
      else if (event.key === 'ArrowLeft') current.onPrevious?.();
      else if (event.key === 'ArrowRight') current.onNext?.();
    };
    window.addEventListener('keydown', handleKey);
    return () => {
      body.style.overflow = previousOverflow;
      window.removeEventListener('keydown', handleKey);
    };
  }, []);
}
