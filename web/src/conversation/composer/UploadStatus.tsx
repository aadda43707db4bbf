import type { UploadProgress } from '../core';
import { upload_detail, upload_percent, upload_status_text } from './uploadStatusText';

/** The upload's label, status and bar: a filling bar while uploading, a sliding one otherwise. */
export function UploadStatus({ upload }: { upload: UploadProgress }) {
  const isUploading = upload.phase === 'uploading';
  const percent = upload_percent(upload);
  const detail = upload_detail(upload);
  return (
    <div className="chat-shell__upload" role="status">
      <span>
        {upload.label} {upload_status_text(upload)}
      </span>
      <div className={isUploading ? 'chat-shell__upload-bar' : 'chat-shell__upload-bar chat-shell__upload-bar--indeterminate'}>
        <div className="chat-shell__upload-fill" style={isUploading ? { width: `${percent ?? 12}%` } : undefined} />
      </div>
      {isUploading && detail && <span>{detail}</span>}
    </div>
  );
}
