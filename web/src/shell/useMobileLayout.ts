import { useEffect, useState } from 'react';

/** The one layout breakpoint: 923 px wide is narrow, 924 px is not (the style sheets agree). */
export const MOBILE_LAYOUT_QUERY = '(max-width: 923px)';

function query_list(): MediaQueryList | undefined {
  try {
    return typeof window !== 'undefined' && typeof window.matchMedia === 'function'
      ? window.matchMedia(MOBILE_LAYOUT_QUERY)
      : undefined;
  } catch {
    return undefined;
  }
}

/** Live narrow-layout flag: read at first render, then follows every change of the query. */
export function useMobileLayout(): boolean {
  const [isNarrow, setIsNarrow] = useState(() => query_list()?.matches ?? false);
  useEffect(() => {
    const list = query_list();
    if (!list) return undefined;
    const handleChange = () => setIsNarrow(list.matches);
    handleChange();
    list.addEventListener('change', handleChange);
    return () => list.removeEventListener('change', handleChange);
  }, []);
  return isNarrow;
}

export { useMobileLayout as use_mobile_layout };
