import { useCallback, useEffect, useRef, useState } from 'react';
import { read_cached_image, write_cached_image } from './attachmentCache';
import { useAttachmentTransfer, type AttachmentScope, type CardRef, type DownloadProgress } from './attachmentTransfer';
import { attachment_cache_key, type CardKind } from './cacheKeys';

export type LoadedBytes = { bytes: Uint8Array; mime: string };

/**
 * The bytes of one attachment: from the cache, else downloaded (and then cached). One download
 * at a time per card; results that arrive after the attachment changed are dropped.
 */
export function useAttachmentBytes(kind: CardKind, ref: CardRef, scope: AttachmentScope, resetKey: string) {
  const transfer = useAttachmentTransfer();
  const [progress, setProgress] = useState<DownloadProgress | null>(null);
  const inFlight = useRef<Promise<LoadedBytes> | null>(null);
  const controller = useRef<AbortController | null>(null);
  const latest = useRef({ ref, scope, kind });
  latest.current = { ref, scope, kind };

  useEffect(() => {
    const current = new AbortController();
    controller.current = current;
    inFlight.current = null;
    setProgress(null);
    return () => current.abort();
  }, [resetKey]);

  const cacheKey = attachment_cache_key(kind, ref, scope);

  const cached = useCallback(async (): Promise<LoadedBytes | null> => {
    if (!cacheKey) return null;
    try {
      return await read_cached_image(cacheKey);
    } catch {
      return null;
    }
  }, [cacheKey]);

  const load = useCallback((): Promise<LoadedBytes> => {
    if (inFlight.current) return inFlight.current;
    const signal = controller.current?.signal ?? new AbortController().signal;
    const { ref: current, scope: where } = latest.current;
    const mime = current.mime ?? 'application/octet-stream';
    const run = (async () => {
      const hit = await cached();
      if (hit) return hit;
      const bytes = await transfer.download(current, where, (next) => !signal.aborted && setProgress(next), signal);
      if (signal.aborted) throw new DOMException('attachment changed', 'AbortError');
      if (cacheKey) void write_cached_image(cacheKey, mime, bytes).catch(() => undefined);
      return { bytes, mime };
    })();
    inFlight.current = run;
    run
      .catch(() => undefined)
      .finally(() => {
        if (inFlight.current === run) inFlight.current = null;
        if (!signal.aborted) setProgress(null);
      });
    return run;
  }, [cached, cacheKey, transfer]);

  const signedUrl = useCallback(async (): Promise<string | null> => {
    const signal = controller.current?.signal ?? new AbortController().signal;
    try {
      return await transfer.signed_url(latest.current.ref, signal);
    } catch {
      return null;
    }
  }, [transfer]);

  const signal = useCallback(() => controller.current?.signal, []);

  return { load, cached, signedUrl, progress, cacheKey, transfer, signal };
}
