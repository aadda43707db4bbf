// The one open question of a desktop hand-off: the flow awaits `confirm(code)`, the screen shows
// `code` and calls `answer`. A question left open when the provider goes counts as "no".
import { useCallback, useEffect, useRef, useState } from 'react';

export function useHandoffConfirmation() {
  const [code, setCode] = useState<string | null>(null);
  const resolveRef = useRef<((confirmed: boolean) => void) | null>(null);

  const confirm = useCallback(
    (next: string) =>
      new Promise<boolean>((resolve) => {
        resolveRef.current?.(false);
        resolveRef.current = resolve;
        setCode(next);
      }),
    [],
  );

  const answer = useCallback((confirmed: boolean) => {
    const resolve = resolveRef.current;
    resolveRef.current = null;
    setCode(null);
    resolve?.(confirmed);
  }, []);

  useEffect(
    () => () => {
      resolveRef.current?.(false);
      resolveRef.current = null;
    },
    [],
  );

  return { code, confirm, answer };
}
