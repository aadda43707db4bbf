// Attachment steps that run inside a page carrying the attachments test bundle (window.zevAttachments),
// shared by the Chromium test and the desktop host's. Each takes one JSON argument, the form both
// Playwright's and the host's evaluate accept; bytes cross as base64.
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

/** Files in the service's blob store: what is really kept on disk. */
export function stored_blob_files(dataDir: string): number {
  const walk = (dir: string): number =>
    readdirSync(dir).reduce((count, name) => {
      const path = join(dir, name);
      return count + (statSync(path).isDirectory() ? walk(path) : 1);
    }, 0);
  try {
    return walk(join(dataDir, 'blobs'));
  } catch {
    return 0;
  }
}

export type RoundTrip = { blobId: string; identical: boolean; phases: string[] };

/** Uploads the bytes to the vault through presign, reads them back, and compares. */
export async function round_trip({ data, vault }: { data: string; vault: string }): Promise<RoundTrip> {
  const { messaging } = window.zevAttachments;
  const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  const phases: string[] = [];
  const { blob_id } = await messaging.upload_vault_blob(vault, bytes, { report: (p) => phases.push(p.phase) });
  const back = await messaging.download_vault_blob(blob_id);
  const same = back.length === bytes.length && (await messaging.sha256_hex(back)) === (await messaging.sha256_hex(bytes));
  return { blobId: blob_id, identical: same, phases: [...new Set(phases)] };
}

/** A 640 x 480 PNG drawn in the page and prepared as a picked picture is; base64 of the result. */
export async function prepared_picture(): Promise<string> {
  const canvas = new OffscreenCanvas(640, 480);
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#c33';
  context.fillRect(0, 0, 640, 480);
  const file = new File([await canvas.convertToBlob({ type: 'image/png' })], 'p.png', { type: 'image/png' });
  const prepared = await window.zevAttachments.messaging.prepare_image_for_upload(file);
  let binary = '';
  for (const byte of prepared.plainBytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

/** A WebM clip (base64) prepared as a picked file is: its type and bytes as they would go up. */
export async function prepared_video({ clip }: { clip: string }): Promise<{ mime: string; data: string }> {
  const bytes = Uint8Array.from(atob(clip), (c) => c.charCodeAt(0));
  const prepared = await window.zevAttachments.messaging.prepare_picked_file(new File([bytes], 'clip.webm', { type: 'video/webm' }));
  let binary = '';
  for (const byte of prepared.plainBytes) binary += String.fromCharCode(byte);
  return { mime: prepared.mime, data: btoa(binary) };
}

/** The largest file the policy allows, made in the page (random, so nothing compresses it), there and back. */
export async function largest_round_trip({ vault }: { vault: string }): Promise<{ size: number; same: boolean }> {
  const { messaging } = window.zevAttachments;
  const bytes = new Uint8Array(messaging.MAX_ATTACHMENT_BYTES);
  for (let at = 0; at < bytes.length; at += 65_536) crypto.getRandomValues(bytes.subarray(at, at + 65_536));
  const { blob_id } = await messaging.upload_vault_blob(vault, bytes);
  const back = await messaging.download_vault_blob(blob_id);
  return { size: back.length, same: (await messaging.sha256_hex(back)) === (await messaging.sha256_hex(bytes)) };
}

/** A signed storage URL for five bytes in the vault, and that URL with its signature and its expiry altered. */
export async function presigned_urls({ api, vault }: { api: string; vault: string }): Promise<{ url: string; altered: string; stretched: string }> {
  const token = localStorage.getItem('quen_jwt');
  const presign = await fetch(`${api}/api/blob-presign`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ domain: 'vault', vault_id: vault, byte_size: 5 }),
  });
  const { upload_url: url } = (await presign.json()) as { upload_url: string };
  return {
    url,
    altered: url.replace(/sig=(.)/, (_m, c: string) => `sig=${c === 'A' ? 'B' : 'A'}`),
    stretched: url.replace(/exp=(\d+)/, (_m, s: string) => `exp=${Number(s) + 3600}`),
  };
}

/**
 * Sends the same bytes twice through `send` (a round trip in some page): whether both came back
 * under their own ids, byte-identical, and how many files the store gained for them.
 */
export async function send_twice(send: (data: string) => Promise<RoundTrip>, dataDir: string) {
  const data = Buffer.from('the same attachment, twice — '.repeat(2000)).toString('base64');
  const before = stored_blob_files(dataDir);
  const first = await send(data);
  const second = await send(data);
  return {
    ownIds: first.blobId !== second.blobId,
    identical: first.identical && second.identical,
    filesAdded: stored_blob_files(dataDir) - before,
  };
}
