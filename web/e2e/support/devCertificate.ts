// The build's throw-away TLS certificate for the local service (build/dev-tls, made when the
// build setting dev_certificate_sha256 is empty). The service's TLS listener is started with it,
// the desktop host pins its fingerprint, and the browsers of these tests trust it the same narrow
// way: by the hash of its public key, never by turning certificate checks off.
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export type DevCertificate = {
  certificate: string;
  key: string;
  /** Base64 SHA-256 of the certificate's public key (SubjectPublicKeyInfo). */
  spkiSha256: string;
};

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));

export function devCertificate(): DevCertificate | null {
  const dir = join(process.env.ZEV_BUILD_DIR || join(repoRoot, 'build'), 'dev-tls');
  const files = { certificate: join(dir, 'tls.crt'), key: join(dir, 'tls.key'), spki: join(dir, 'tls.spki.sha256') };
  if (!Object.values(files).every((file) => existsSync(file))) return null;
  return { certificate: files.certificate, key: files.key, spkiSha256: readFileSync(files.spki, 'utf8').trim() };
}

/** Chromium flags that trust the development certificate and nothing else. */
export function trustDevCertificateArgs(): string[] {
  const certificate = devCertificate();
  return certificate ? [`--ignore-certificate-errors-spki-list=${certificate.spkiSha256}`] : [];
}
