// The real-time channel: socket state and login, following the signed-in identity and the
// stored token. The channel itself lives in the real-time module.
export { AppRealtimeProvider as RealtimeProvider, useRealtime, type RealtimeContextValue } from '../../realtime';
