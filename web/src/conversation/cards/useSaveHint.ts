import { useEffect, useRef, useState } from 'react';
import type { SaveResult } from '../saving/saveFile';

const HINT_MS = 12_000;
const BROWSER_DOWNLOAD_HINT = 'Скачано. Ищите файл в папке «Загрузки» браузера (точный путь зависит от браузера и ОС).';

export function save_result_hint(result: SaveResult): string | null {
  switch (result.kind) {
    case 'cancelled':
      return null;
    case 'web':
      return BROWSER_DOWNLOAD_HINT;
    default:
      return result.hint;
  }
}

/** A hint under a card that goes after 12 s or when the attachment changes. */
export function useSaveHint(resetKey: string) {
  const [hint, setHint] = useState<string | null>(null);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => {
    setHint(null);
    return () => window.clearTimeout(timer.current);
  }, [resetKey]);
  const show = (text: string | null) => {
    window.clearTimeout(timer.current);
    setHint(text);
    if (text) timer.current = window.setTimeout(() => setHint(null), HINT_MS);
  };
  return [hint, show] as const;
}
