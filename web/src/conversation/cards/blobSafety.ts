// Received bytes become object URLs of the app's own origin. A sender picks the type, so a type
// that a browser would run as a page or script is never given to such a URL.

const SCRIPT_CAPABLE = /^(text\/html|application\/xhtml\+xml|image\/svg\+xml|text\/xml|application\/xml|text\/xsl|.*\+xml|.*javascript.*|.*ecmascript.*|text\/jscript|application\/wasm)$/;

export function safe_blob_type(mime: string | null | undefined): string {
  const type = (mime ?? '').split(';')[0].trim().toLowerCase();
  if (!type || SCRIPT_CAPABLE.test(type)) return 'application/octet-stream';
  return type;
}

export function safe_object_url(bytes: Uint8Array, mime: string | null | undefined): string {
  return URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: safe_blob_type(mime) }));
}

export function is_pdf(mime: string | null | undefined, name: string): boolean {
  return (mime ?? '').toLowerCase().startsWith('application/pdf') || name.toLowerCase().endsWith('.pdf');
}

export function is_video(mime: string | null | undefined): boolean {
  return (mime ?? '').toLowerCase().startsWith('video/');
}

export function is_image_type(mime: string | null | undefined): boolean {
  return (mime ?? '').toLowerCase().startsWith('image/');
}

/** The type "Открыть" gives its URL: PDF as PDF, a video as its own video type. */
export function open_blob_type(mime: string | null | undefined, name: string): string {
  if (is_pdf(mime, name)) return 'application/pdf';
  const type = (mime ?? '').split(';')[0].trim().toLowerCase();
  return type.startsWith('video/') ? type : 'video/mp4';
}
