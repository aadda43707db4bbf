// libsodium's web build carries its WebAssembly module as a Base64 string inside the script. Base64
// costs a third more bytes and compresses worse than the module itself, and the module must be
// in memory twice while it decodes. The production build therefore ships the module as a .wasm
// file of its own and lets the script fetch it. The rewrite is exact: it is made for one known
// build of the library and stops the build when the library's file differs, so an upgrade is
// checked by hand instead of rewritten by guess.
import { createHash } from 'node:crypto';
import type { Plugin } from 'vite';

/** The ES module build of libsodium whose embedded module is taken out. */
export const SODIUM_MODULE_PATH = '/node_modules/libsodium/dist/modules-esm/libsodium.mjs';

/** SHA-256 of that file in libsodium 0.8.4, the build the rewrite below was made for. */
export const SODIUM_MODULE_SHA256 = '29087d1719326c68006fe88cd110110e6c198ea078bd9c417ba3975875c89819';

// The library keeps the decoded module in `F`; `F??=<decode>("<Base64>")` fills it once. Only the
// Base64 text and the decoder around it are replaced, by an awaited fetch of the same bytes (the
// enclosing function is already async: it awaits the instantiation right after).
const DECODE_START =
  'F??=(A=>{for(var I,g,C=0,B=0,Q=295748,E=new Uint8Array(221811-("="==A[295746])-("="==A[295747]));C<Q;C+=4,B+=3)' +
  'I=n[A.charCodeAt(C+1)],g=n[A.charCodeAt(C+2)],E[B]=n[A.charCodeAt(C)]<<2|I>>4,E[B+1]=I<<4|g>>2,' +
  'E[B+2]=g<<6|n[A.charCodeAt(C+3)];return E})("';
// The call's end, and what must follow it: the instantiation of `F`.
const DECODE_END = '")';
const FOLLOWED_BY = ',A((await async function(A,g,C){';
const WASM_BYTES = 221811;

export class SodiumBuildMismatchError extends Error {
  constructor(message: string) {
    super(`${message}; the .wasm extraction was made for libsodium 0.8.4 and must be checked again for this version`);
    this.name = 'SodiumBuildMismatchError';
  }
}

/** The script that loads the module from `urlExpression` (a JavaScript expression), and the module. */
export function split_sodium_module(source: string, urlExpression: string): { code: string; wasm: Uint8Array } {
  const digest = createHash('sha256').update(source).digest('hex');
  if (digest !== SODIUM_MODULE_SHA256) throw new SodiumBuildMismatchError(`libsodium.mjs has SHA-256 ${digest}`);
  const start = source.indexOf(DECODE_START);
  const end = source.indexOf(DECODE_END, start);
  if (start < 0 || end < 0 || source.indexOf(DECODE_START, start + 1) >= 0 || !source.startsWith(FOLLOWED_BY, end + DECODE_END.length)) {
    throw new SodiumBuildMismatchError('the embedded module is not where it was');
  }
  const wasm = new Uint8Array(Buffer.from(source.slice(start + DECODE_START.length, end), 'base64'));
  if (wasm.length !== WASM_BYTES || !WebAssembly.validate(wasm)) throw new SodiumBuildMismatchError('the embedded module does not decode');
  const load =
    `F??=await (async()=>{const r=await fetch(${urlExpression});` +
    'if(!r.ok)throw new Error(`libsodium.wasm answered ${r.status}`);' +
    'return new Uint8Array(await r.arrayBuffer())})()';
  return { code: source.slice(0, start) + load + source.slice(end + DECODE_END.length), wasm };
}

/** Vite plugin (production builds only): libsodium's module becomes the asset assets/libsodium-<hash>.wasm. */
export function sodium_wasm_asset(): Plugin {
  return {
    name: 'zev-sodium-wasm-asset',
    apply: 'build',
    transform(source, id) {
      if (!id.replaceAll('\\', '/').endsWith(SODIUM_MODULE_PATH)) return null;
      const { code, wasm } = split_sodium_module(source, 'import.meta.ROLLUP_FILE_URL_@@REF@@');
      const reference = this.emitFile({ type: 'asset', name: 'libsodium.wasm', source: wasm });
      return { code: code.replace('@@REF@@', reference), map: null };
    },
  };
}
