import type { ElectionEnv } from '../election';

/** An election in which this tab owns the socket at once, with the real timers. */
export function solo_election_env(): ElectionEnv {
  return {
    leadsAlone: () => true,
    locks: () => null,
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
}
