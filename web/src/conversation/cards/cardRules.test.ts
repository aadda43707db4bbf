import { describe, expect, it } from 'vitest';
import { open_blob_type, safe_blob_type } from './blobSafety';
import { attachment_cache_key } from './cacheKeys';
import type { CardRef } from './attachmentTransfer';
import { format_byte_size } from './sizeLabel';

const ref = (fields: Record<string, unknown>) => ({ blob_id: 'B', mime: 'x', ...fields }) as unknown as CardRef;
const inVault = { vaultId: 'V' };
const elsewhere = { vaultId: null };

describe('attachment cache keys', () => {
  it.each([
    ['file', { storage: 'server', workspace_id: 'W' }, elsewhere, 'wsf:W:B'],
    ['file', { storage: 'dm', peer_id: 'P' }, elsewhere, 'dmfile:P:B'],
    ['file', { storage: 'vault', vault_id: 'V' }, inVault, 'vaultfile:V:B'],
    ['file', { key_b64: 'k' }, inVault, 'vaultfile:B'],
    ['file', { key_b64: 'k' }, elsewhere, 'file:B'],
    ['file', { storage: 'service' }, elsewhere, 'svcfile:B'],
    ['image', { storage: 'server', workspace_id: 'W' }, elsewhere, 'ws:W:B'],
    ['image', { storage: 'dm', peer_id: 'P' }, elsewhere, 'dmimg:P:B'],
    ['image', { key_b64: 'k' }, inVault, 'vaultimg:B'],
    ['image', { key_b64: 'k' }, elsewhere, 'B'],
    ['image', { storage: 'service' }, elsewhere, null],
    ['voice', { storage: 'server', workspace_id: 'W' }, elsewhere, 'wsv:W:B'],
    ['voice', { storage: 'vault', vault_id: 'V' }, inVault, 'vaultvoice:V:B'],
    ['voice', { key_b64: 'k' }, elsewhere, 'voice:B'],
  ] as const)('%s %j gives %s', (kind, fields, scope, key) => {
    expect(attachment_cache_key(kind, ref(fields), scope)).toBe(key);
  });
});

describe('blob types of received bytes', () => {
  it.each([
    ['text/html', 'application/octet-stream'],
    ['TEXT/HTML; charset=utf-8', 'application/octet-stream'],
    ['image/svg+xml', 'application/octet-stream'],
    ['application/xhtml+xml', 'application/octet-stream'],
    ['application/rss+xml', 'application/octet-stream'],
    ['text/javascript', 'application/octet-stream'],
    ['application/x-javascript', 'application/octet-stream'],
    ['', 'application/octet-stream'],
    ['image/png', 'image/png'],
    ['audio/webm;codecs=opus', 'audio/webm'],
    ['application/pdf', 'application/pdf'],
  ])('%j becomes %j', (mime, safe) => {
    expect(safe_blob_type(mime)).toBe(safe);
  });

  it.each([
    ['text/html', 'x.pdf', 'application/pdf'],
    ['video/webm', 'clip', 'video/webm'],
    ['text/html', 'clip.mp4', 'video/mp4'],
  ])('opens %j named %j as %j', (mime, name, type) => {
    expect(open_blob_type(mime, name)).toBe(type);
  });
});

describe('format_byte_size', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 КБ'],
    [1536, '1.5 КБ'],
    [5 * 1024 * 1024, '5.0 МБ'],
    [-3, '0 B'],
    [Number.NaN, '0 B'],
  ])('%d bytes read %j', (bytes, label) => {
    expect(format_byte_size(bytes)).toBe(label);
  });
});
