// The codes by which the service refuses this client's version, in REST answers and socket
// errors alike, and the block they cause. Kept free of imports: the frame router reads them too.

export const VERSION_CODES = ['CLIENT_VERSION_REQUIRED', 'CLIENT_VERSION_INVALID', 'CLIENT_VERSION_TOO_LOW'] as const;
export type ClientVersionCode = (typeof VERSION_CODES)[number];

export type ClientVersionBlock = {
  code: ClientVersionCode;
  minVersion: string;
  updateUrl: string | null;
};

export function is_version_code(code: unknown): code is ClientVersionCode {
  return typeof code === 'string' && (VERSION_CODES as readonly string[]).includes(code);
}
