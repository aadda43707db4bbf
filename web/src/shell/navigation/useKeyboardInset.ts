import { useEffect } from 'react';

const INSET_VARIABLE = '--quen-keyboard-inset-bottom';

/** The on-screen keyboard's height as a style variable, where the browser has a visual viewport. */
export function useKeyboardInset(): void {
  useEffect(() => {
    const viewport = window.visualViewport;
    if (!viewport) return undefined;
    const root = document.documentElement;
    const update = () => {
      const inset = Math.max(0, Math.round(window.innerHeight - (viewport.offsetTop + viewport.height)));
      root.style.setProperty(INSET_VARIABLE, `${inset}px`);
    };
    update();
    viewport.addEventListener('resize', update);
    viewport.addEventListener('scroll', update);
    window.addEventListener('resize', update);
    return () => {
      viewport.removeEventListener('resize', update);
      viewport.removeEventListener('scroll', update);
      window.removeEventListener('resize', update);
      root.style.removeProperty(INSET_VARIABLE);
    };
  }, []);
}
