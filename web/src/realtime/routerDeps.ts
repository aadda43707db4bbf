// What the router works through to answer the login: the signed-in identity and its keys, the
// session's token and its end, the boot checklist, and the channel's own state. RealtimeProvider
// installs one set for the channel's life.
import type { FramePayload } from './frames';
import type { ClientVersionBlock } from '../session';
import type { BootItemKey, BootItemState } from '../shell';
import type { RelayAction } from './relayModel';

/** The device's identity keys as the router needs them (raw bytes, held in memory while signed in). */
export type RealtimeIdentityKeys = {
  userId: string;
  edPublicKey: Uint8Array;
  edSecretKey: Uint8Array;
  xPublicKey: Uint8Array;
};

export type RealtimeIdentityRow = { userId: string };

export type FrameRouterDeps = {
  getKeys(): RealtimeIdentityKeys | null;
  getIdentityRow(): RealtimeIdentityRow | null;
  isWsLeader(): boolean;
  sendRealtimeCommand(frameType: string, payload: FramePayload, id?: string): boolean;
  setBoot(item: BootItemKey, status: BootItemState, detail: string): void;
  /** Hides the boot overlay after the delay (0: at once). */
  hideBoot(delayMs: number): void;
  dispatchRelay(action: RelayAction): void;
  setMyAvatarUrls(avatar: unknown, avatarUrl: unknown): void;
  getToken(): string | null;
  invalidateSession(): void;
  applyVersionBlock(block: ClientVersionBlock): void;
  signDetached(message: Uint8Array, secretKey: Uint8Array): Uint8Array | Promise<Uint8Array>;
  /** True right after a service-worker update reloaded the page: the overlay goes at once. */
  wasReloadedByUpdate(): boolean;
};
