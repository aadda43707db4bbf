// Bytes cross the bridge as Base64 text (the channel carries JSON). The encoder works on the
// bytes themselves through a table: in the web view's engine it is several times faster than
// String.fromCharCode with btoa, which made the encoding the slowest step of an upload.

const ALPHABET = new TextEncoder().encode('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/');
const PAD = 0x3d; // '='

export function bytes_to_base64(input: Uint8Array | ArrayBuffer): string {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  const out = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  const whole = bytes.length - (bytes.length % 3);
  let j = 0;
  for (let i = 0; i < whole; i += 3, j += 4) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out[j] = ALPHABET[n >>> 18];
    out[j + 1] = ALPHABET[(n >>> 12) & 63];
    out[j + 2] = ALPHABET[(n >>> 6) & 63];
    out[j + 3] = ALPHABET[n & 63];
  }
  if (whole < bytes.length) {
    const two = whole + 1 < bytes.length;
    const n = (bytes[whole] << 16) | (two ? bytes[whole + 1] << 8 : 0);
    out[j] = ALPHABET[n >>> 18];
    out[j + 1] = ALPHABET[(n >>> 12) & 63];
    out[j + 2] = two ? ALPHABET[(n >>> 6) & 63] : PAD;
    out[j + 3] = PAD;
  }
  return new TextDecoder().decode(out);
}

// atob takes the standard alphabet, drops ASCII white space and throws on anything else.
export function base64_to_bytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
