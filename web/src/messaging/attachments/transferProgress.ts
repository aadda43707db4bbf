// Progress of one transfer as the composer shows it. Where the platform gives no real progress
// (the desktop host's PUT, the mobile bridge, the first second of a browser upload) a simulated
// one keeps the bar moving, flagged `approximate`.

export type TransferPhase =
  | 'preparing'
  | 'hashing'
  | 'requesting'
  | 'uploading'
  | 'verifying'
  | 'retrying'
  | 'processing'
  | 'downloading';

/** One progress event of an upload or download; `loaded` is 0..100 for video compression. */
export type TransferProgress = {
  phase: TransferPhase;
  loaded: number;
  total: number | null;
  label?: string;
  detail?: string;
  approximate?: boolean;
  attempt?: number;
};

export type ProgressReporter = (progress: TransferProgress) => void;

export const SIMULATED_TICK_MS = 120;
export const MOBILE_SIMULATED_TICK_MS = 100;
export const BROWSER_SIMULATION_DELAY_MS = 900;
export const DESKTOP_PUT_SIMULATION_DELAY_MS = 250;

export type SimulatedProgress = {
  /** Real progress arrived: the simulation stops for good. */
  markReal(): void;
  stop(): void;
};

const NO_SIMULATION: SimulatedProgress = { markReal: () => undefined, stop: () => undefined };

/**
 * From `delayMs` on, every tick: first 6 % of the size, then a tenth of the remaining distance
 * towards 90 % (at least one byte each), reported as `uploading` with `approximate` true.
 */
export function start_simulated_progress(options: {
  total: number;
  report?: ProgressReporter;
  delayMs: number;
  label?: string;
}): SimulatedProgress {
  const { total, report, delayMs, label } = options;
  if (!report || total <= 0) return NO_SIMULATION;
  const ceiling = Math.floor(total * 0.9);
  let shown = 0;
  let stopped = false;
  let interval: ReturnType<typeof setInterval> | null = null;
  const tick = () => {
    if (stopped) return;
    shown = shown === 0 ? Math.max(1, Math.floor(total * 0.06)) : shown + Math.max(1, Math.floor((ceiling - shown) / 10));
    shown = Math.min(shown, Math.max(ceiling, 1));
    report({ phase: 'uploading', loaded: shown, total, label, approximate: true });
  };
  const delay = setTimeout(() => {
    if (!stopped) interval = setInterval(tick, SIMULATED_TICK_MS);
  }, delayMs);
  const stop = () => {
    stopped = true;
    clearTimeout(delay);
    if (interval !== null) clearInterval(interval);
  };
  return { markReal: stop, stop };
}

/** The mobile host's form: from 0, a twelfth of the remaining distance to 90 % every 100 ms. */
export function start_mobile_simulated_progress(total: number, report?: ProgressReporter, label?: string): SimulatedProgress {
  if (!report || total <= 0) return NO_SIMULATION;
  const ceiling = Math.floor(total * 0.9);
  let shown = 0;
  const interval = setInterval(() => {
    shown = Math.min(ceiling, shown + Math.max(1, Math.floor((ceiling - shown) / 12)));
    report({ phase: 'uploading', loaded: shown, total, label, approximate: true });
  }, MOBILE_SIMULATED_TICK_MS);
  const stop = () => clearInterval(interval);
  return { markReal: stop, stop };
}
