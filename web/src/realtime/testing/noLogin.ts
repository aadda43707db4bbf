// A RealtimeLogin of nobody, for tests of the channel alone: the router answers no challenge.
import type { RealtimeLogin } from '../RealtimeProvider';

export function no_login(): RealtimeLogin {
  return {
    keys: () => null,
    identity: () => null,
    signDetached: () => new Uint8Array(64),
    setMyAvatarUrls: () => undefined,
    setBoot: () => undefined,
    hideBoot: () => undefined,
  };
}
