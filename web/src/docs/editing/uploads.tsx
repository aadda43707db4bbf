// The uploads running in the editor and the box that reports them: "Загрузка изображений: n%"
// when every size is known, else the number of files.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { UploadProgress } from '../model/assetUpload';

type Upload = { loaded: number; total: number | null };

export type UploadsState = ReadonlyMap<number, Upload>;

export function upload_status_text(uploads: UploadsState): { text: string; percent: number | null } | null {
  if (uploads.size === 0) return null;
  const all = [...uploads.values()];
  if (all.every((upload) => upload.total !== null && upload.total > 0)) {
    const loaded = all.reduce((sum, upload) => sum + upload.loaded, 0);
    const total = all.reduce((sum, upload) => sum + (upload.total ?? 0), 0);
    const percent = Math.min(100, Math.max(2, Math.round((loaded / total) * 100)));
    return { text: `Загрузка изображений: ${percent}%`, percent };
  }
  return { text: `Загрузка изображений (${uploads.size})…`, percent: null };
}

export function useUploads() {
  const [state, setState] = useState<UploadsState>(new Map());
  const next = useRef(0);
  const start = useCallback((size: number | null) => {
    next.current += 1;
    const id = next.current;
    setState((current) => new Map(current).set(id, { loaded: 0, total: size }));
    return {
      progress: (progress: UploadProgress) => setState((current) => (current.has(id) ? new Map(current).set(id, { loaded: progress.loaded, total: progress.total }) : current)),
      end: () =>
        setState((current) => {
          const copy = new Map(current);
          copy.delete(id);
          return copy;
        }),
    };
  }, []);
  return useMemo(() => ({ state, start }), [state, start]);
}

export function UploadStatus({ uploads }: { uploads: UploadsState }) {
  const status = upload_status_text(uploads);
  if (!status) return null;
  return (
    <div className="doc-editor__uploads" role="status">
      <span>{status.text}</span>
      <span className="doc-editor__upload-bar">
        <span className="doc-editor__upload-fill" style={{ width: status.percent === null ? '30%' : `${status.percent}%` }} />
      </span>
    </div>
  );
}
