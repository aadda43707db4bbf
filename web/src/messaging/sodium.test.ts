import { createHash } from 'node:crypto';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import {
  base64_to_bytes,
  box_decrypt_text,
  box_encrypt_text,
  bytes_to_base64,
  clear_at_rest_key,
  derive_at_rest_key,
  derive_identity_keys,
  StoredKeysMismatchError,
  derive_vault_key,
  generic_hash,
  get_at_rest_key,
  initSodium,
  open_at_rest,
  seal_at_rest,
  secretbox_decrypt_text,
  set_at_rest_key,
  sign_detached,
  sodium,
  verify_detached,
} from './sodium';

const hex = (text: string) => Uint8Array.from(Buffer.from(text, 'hex'));
const toHex = (bytes: Uint8Array) => Buffer.from(bytes).toString('hex');
const b64 = (bytes: Uint8Array) => Buffer.from(bytes).toString('base64');
const range = (n: number, f: (i: number) => number) => Uint8Array.from({ length: n }, (_, i) => f(i));

// Seeds 0..31 and 255..224; expected values computed with the system's native libsodium.
const SEED_A = range(32, (i) => i);
const SEED_B = range(32, (i) => 0xff - i);
const NONCE = range(24, (i) => 0x10 + i);
const SECRET = range(32, (i) => 0x40 + i);
const KAT = {
  pkA: '03a107bff3ce10be1d70dd18e74bc09967e4d6309ba50d5f1ddc8664125531b8',
  xpkA: '4701d08488451f545a409fb58ae3e58581ca40ac3f7f114698cd71deac73ca01',
  xskA: '3894eea49c580aef816935762be049559d6d1440dede12e6a125f1841fff8e6f',
  pkB: 'bafc71bead3ac5e4b63e9c8216ee71a34aaec65722eedbca728b4e9b3ccce396',
  xpkB: '70f4e49243478752384d91bcc1330d740e7353667eb1f5fa02dc1488a2403112',
  box: 'b4d9d9bd4310a8edd5641734dd255156dcbcde78f1f3e395f6786d5bfc128352b6',
  secretbox: '83c12c3c7e19211b7d6102f07030a4a46ef48c9e275100678ee382b1e01d44118d',
  vault: 'bc70acb963a995ce8b0413341bcebefdd8dd3b19f0880a9bf420f3b17c42b40b',
  atRest: '7372e33c643ecb9ae248959a5c802d285158f07515846d0e34004a25a4309499',
  sigA: '2ad5cdefda89d9ac7dd5ec373fa2d0e58cd17f45dfb69352192dac7b735471dbe7c13b3189b0906c3a8382de62bab5d459cec8b3a14ecae9f87f53c032a09201',
};
const BOX_TEXT = 'Привет, box';

// RFC 8032, section 7.1, tests 1 and 2.
const RFC8032 = [
  {
    seed: '9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60',
    pk: 'd75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a',
    msg: '',
    sig: 'e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b',
  },
  {
    seed: '4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb',
    pk: '3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c',
    msg: '72',
    sig: '92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00',
  },
];

// Independent X25519 forms of an Ed25519 pair: the clamped SHA-512 of the seed, and u = (1+y)/(1-y) mod p.
function expected_x25519_secret(seed: Uint8Array): string {
  const h = createHash('sha512').update(seed).digest().subarray(0, 32);
  h[0] &= 248;
  h[31] &= 127;
  h[31] |= 64;
  return toHex(h);
}
function expected_x25519_public(publicKeyEd: Uint8Array): string {
  const p = 2n ** 255n - 19n;
  const le = Buffer.from(publicKeyEd);
  le[31] &= 0x7f;
  const y = BigInt('0x' + Buffer.from(le).reverse().toString('hex'));
  const pow = (b: bigint, e: bigint): bigint => {
    let r = 1n;
    b %= p;
    while (e > 0n) {
      if (e & 1n) r = (r * b) % p;
      b = (b * b) % p;
      e >>= 1n;
    }
    return r;
  };
  const u = (((1n + y) % p) * pow((1n - y + p) % p, p - 2n)) % p;
  return Buffer.from(u.toString(16).padStart(64, '0'), 'hex').reverse().toString('hex');
}

beforeAll(async () => {
  await initSodium();
});

describe('initSodium', () => {
  it('refuses to hand out the instance before it is ready', async () => {
    vi.resetModules();
    const fresh = await import('./sodium');
    expect(() => fresh.sodium()).toThrow('libsodium not ready — call initSodium()');
    await fresh.initSodium();
    expect(() => fresh.sodium()).not.toThrow();
  });

  it('resolves again at once and exposes the instance', async () => {
    await initSodium();
    expect(typeof sodium().crypto_box_easy).toBe('function');
  });
});

describe('Base64', () => {
  it.each([[new Uint8Array([])], [new Uint8Array([0xfb, 0xff])], [range(1000, (i) => i * 7)]])('uses the standard alphabet with fill', (bytes) => {
    expect(bytes_to_base64(bytes)).toBe(b64(bytes));
    expect(toHex(base64_to_bytes(b64(bytes)))).toBe(toHex(bytes));
  });
});

describe('derive_identity_keys', () => {
  it.each(RFC8032)('a stored seed yields the RFC 8032 key pair and signature (%#)', ({ seed, pk, msg, sig }) => {
    const keys = derive_identity_keys('u', 'name', b64(hex(pk)), b64(hex(seed)));
    expect(toHex(keys.publicKeyEd)).toBe(pk);
    expect(toHex(keys.secretKeyEd)).toBe(seed + pk);
    expect(toHex(sign_detached(hex(msg), keys.secretKeyEd))).toBe(sig);
    expect(toHex(keys.secretKeyX)).toBe(expected_x25519_secret(hex(seed)));
    expect(toHex(keys.publicKeyX)).toBe(expected_x25519_public(hex(pk)));
  });

  it('matches the native library for a fixed seed, and accepts Base64 with spaces and line breaks', () => {
    const keys = derive_identity_keys('u', 'n', ` ${b64(hex(KAT.pkA))}\n`, `\n${b64(SEED_A)}  `);
    expect(toHex(keys.publicKeyX)).toBe(KAT.xpkA);
    expect(toHex(keys.secretKeyX)).toBe(KAT.xskA);
    expect(toHex(sign_detached(new TextEncoder().encode('challenge'), keys.secretKeyEd))).toBe(KAT.sigA);
    expect(verify_detached(hex(KAT.sigA), new TextEncoder().encode('challenge'), keys.publicKeyEd)).toBe(true);
  });

  it('uses a 64-byte secret key unchanged without comparing it with the public key', () => {
    const other = derive_identity_keys('u', 'n', b64(hex(KAT.pkB)), b64(SEED_B));
    const keys = derive_identity_keys('u', 'n', b64(hex(KAT.pkA)), b64(other.secretKeyEd));
    expect(toHex(keys.secretKeyEd)).toBe(toHex(other.secretKeyEd));
    expect(toHex(keys.publicKeyEd)).toBe(KAT.pkA);
  });

  it.each([
    ['a short public key', b64(new Uint8Array(31)), b64(SEED_A), 'invalid Ed25519 public key length (31 bytes; expected 32)'],
    ['a seed of another key', b64(hex(KAT.pkB)), b64(SEED_A), 'stored Ed25519 seed does not match public key — sign in again'],
    [
      'a secret of odd length',
      b64(hex(KAT.pkA)),
      b64(new Uint8Array(48)),
      'invalid Ed25519 secret key length (48 bytes; expected 64 or 32-byte seed) — sign in again or clear site data',
    ],
  ])('fails on %s', (_name, pk, sk, message) => {
    expect(() => derive_identity_keys('u', 'n', pk, sk)).toThrow(new StoredKeysMismatchError(message));
    expect(() => derive_identity_keys('u', 'n', pk, sk)).toThrow(StoredKeysMismatchError);
  });
});

describe('boxes and hashes', () => {
  const a = () => derive_identity_keys('a', 'a', b64(hex(KAT.pkA)), b64(SEED_A));
  const b = () => derive_identity_keys('b', 'b', b64(hex(KAT.pkB)), b64(SEED_B));

  it('opens a box made by the native library from either side', () => {
    expect(toHex(b().publicKeyX)).toBe(KAT.xpkB);
    expect(box_decrypt_text(hex(KAT.box), NONCE, a().publicKeyX, b().secretKeyX)).toBe(BOX_TEXT);
    expect(box_decrypt_text(hex(KAT.box), NONCE, b().publicKeyX, a().secretKeyX)).toBe(BOX_TEXT);
  });

  it('boxes with a fresh nonce and refuses a changed byte', () => {
    const first = box_encrypt_text('тест', b().publicKeyX, a().secretKeyX);
    const second = box_encrypt_text('тест', b().publicKeyX, a().secretKeyX);
    expect(toHex(first.nonce)).not.toBe(toHex(second.nonce));
    expect(box_decrypt_text(first.ciphertext, first.nonce, a().publicKeyX, b().secretKeyX)).toBe('тест');
    const bad = first.ciphertext.slice();
    bad[0] ^= 1;
    expect(() => box_decrypt_text(bad, first.nonce, a().publicKeyX, b().secretKeyX)).toThrow();
  });

  it('opens a native secret box and derives the vault and at-rest keys', () => {
    expect(secretbox_decrypt_text(hex(KAT.secretbox), NONCE, SECRET)).toBe(BOX_TEXT);
    expect(toHex(derive_vault_key(a().secretKeyX))).toBe(KAT.vault);
    expect(toHex(derive_at_rest_key(a().secretKeyX))).toBe(KAT.atRest);
    // BLAKE2b-256("abc"), the published value
    expect(toHex(generic_hash(new TextEncoder().encode('abc')))).toBe('bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319');
  });

  it('seals at rest with a fresh nonce; a short or changed blob does not open', () => {
    const key = derive_at_rest_key(a().secretKeyX);
    const plain = range(100, (i) => i);
    const one = seal_at_rest(plain, key);
    const two = seal_at_rest(plain, key);
    expect(one.length).toBe(24 + 100 + 16);
    expect(toHex(one)).not.toBe(toHex(two));
    expect(toHex(open_at_rest(one, key))).toBe(toHex(plain));
    expect(toHex(open_at_rest(two, key))).toBe(toHex(plain));
    expect(() => open_at_rest(one.subarray(0, 23), key)).toThrow();
    const changed = one.slice();
    changed[30] ^= 0x80;
    expect(() => open_at_rest(changed, key)).toThrow();
  });

  it('keeps the at-rest key only while identity keys are present', () => {
    clear_at_rest_key();
    expect(get_at_rest_key()).toBeNull();
    set_at_rest_key(a().secretKeyX);
    expect(toHex(get_at_rest_key()!)).toBe(KAT.atRest);
    const held = get_at_rest_key()!;
    clear_at_rest_key();
    expect(get_at_rest_key()).toBeNull();
    expect(toHex(held)).toBe(KAT.atRest);
  });
});
