import { useEffect, useRef, useState } from 'react';

const ROOT_MARGIN = '420px 0px 420px 0px';

/** True from the first time the element comes within 420 px of the screen; `resetKey` re-arms it. */
export function useLazyVisible<T extends Element>(resetKey: string) {
  const ref = useRef<T>(null);
  const [isVisible, setVisible] = useState(false);
  useEffect(() => {
    setVisible(false);
    const element = ref.current;
    if (!element || typeof IntersectionObserver === 'undefined') {
      setVisible(true);
      return undefined;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) {
          setVisible(true);
          observer.disconnect();
        }
      },
      { rootMargin: ROOT_MARGIN },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [resetKey]);
  return [ref, isVisible] as const;
}
