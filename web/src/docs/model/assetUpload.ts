// Uploading a file into a page: one POST of the file's bytes with upload progress (fetch reports
// none), answered with the address the page stores.
import { CLIENT_VERSION_HEADER, client_version, api_path, BAD_ANSWER_TEXT, bearer_headers } from '../../session';
import { api_url } from '../../shell';
import { doc_asset_url } from './assetUrls';

export type UploadProgress = { loaded: number; total: number | null };

export const UPLOAD_NETWORK_ERROR = 'docs asset upload network error';

function answer_of(text: string): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(text);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** The stored address of the uploaded file. */
export function upload_doc_asset(pageId: string, file: Blob, onProgress?: (progress: UploadProgress) => void): Promise<string> {
  const headers = { ...bearer_headers(), [CLIENT_VERSION_HEADER]: client_version, 'Content-Type': file.type.trim() || 'application/octet-stream' };
  const url = api_url(api_path`/api/docs/pages/${pageId}/assets`);
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('POST', url);
    for (const [name, value] of Object.entries(headers)) xhr.setRequestHeader(name, value);
    xhr.upload.onprogress = (event) => {
      const total = event.lengthComputable ? event.total : file.size || null;
      onProgress?.({ loaded: event.loaded, total });
    };
    xhr.onerror = () => reject(new Error(UPLOAD_NETWORK_ERROR));
    xhr.onload = () => {
      const answer = answer_of(xhr.responseText);
      if (xhr.status < 200 || xhr.status > 299) {
        const code = typeof answer.error === 'string' && answer.error.trim() ? answer.error : null;
        reject(new Error(code ?? `docs asset upload (${xhr.status})`));
        return;
      }
      if (typeof answer.url === 'string' && answer.url !== '') resolve(answer.url);
      else if (typeof answer.asset_id === 'string' && answer.asset_id !== '') resolve(doc_asset_url(answer.asset_id));
      else reject(new Error(BAD_ANSWER_TEXT));
    };
    xhr.send(file);
  });
}
