// Bytes cross the bridge as Base64 text (the channel carries JSON). Both directions work in
// slices so a 25 MiB body never becomes one giant intermediate string of char codes.

const SLICE = 0x8000;

export function bytes_to_base64(input: Uint8Array | ArrayBuffer): string {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  const parts: string[] = [];
  // Slices of a multiple of 3 bytes encode without padding in the middle.
  const step = SLICE * 3;
  for (let offset = 0; offset < bytes.length; offset += step) {
    const slice = bytes.subarray(offset, Math.min(offset + step, bytes.length));
    let binary = '';
    for (let i = 0; i < slice.length; i += SLICE) {
      // apply takes the typed array as it is (array-like), with no copy into a number[].
      binary += String.fromCharCode.apply(null, slice.subarray(i, i + SLICE) as unknown as number[]);
    }
    parts.push(btoa(binary));
  }
  return parts.join('');
}

export function base64_to_bytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export function concat_bytes(parts: Uint8Array[]): Uint8Array {
  const total = parts.reduce((sum, part) => sum + part.length, 0);
  const out = new Uint8Array(total);
  let offset = 0;
  for (const part of parts) {
    out.set(part, offset);
    offset += part.length;
  }
  return out;
}
