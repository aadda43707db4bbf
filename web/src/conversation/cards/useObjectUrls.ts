import { useCallback, useEffect, useRef } from 'react';
import { safe_object_url } from './blobSafety';

/** Object URLs made for one attachment; all revoked when the attachment changes or the card goes. */
export function useObjectUrls(resetKey: string) {
  const urls = useRef<string[]>([]);
  useEffect(() => {
    const owned = urls.current;
    return () => {
      for (const url of owned.splice(0)) URL.revokeObjectURL(url);
    };
  }, [resetKey]);
  return useCallback((bytes: Uint8Array, mime: string | null | undefined) => {
    const url = safe_object_url(bytes, mime);
    urls.current.push(url);
    return url;
  }, []);
}
