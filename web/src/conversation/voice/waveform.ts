// Waveforms of voice messages: the recorder folds its level samples into 64 bars, the voice card
// folds a received waveform into the 40 bars it draws. Both take the loudest sample per bucket.

/** The largest sample of each of `count` equal buckets, scaled so the loudest bucket is 1. */
export function bucket_peaks(samples: readonly number[], count: number): number[] {
  const n = samples.length;
  const peaks: number[] = [];
  for (let i = 0; i < count; i += 1) {
    const from = Math.floor((i * n) / count);
    const to = Math.min(Math.ceil(((i + 1) * n) / count), n);
    let peak = 0;
    for (let j = from; j < to; j += 1) peak = Math.max(peak, samples[j]);
    peaks.push(peak);
  }
  const loudest = Math.max(0.01, ...peaks);
  return peaks.map((peak) => peak / loudest);
}

function clean_samples(values: readonly unknown[]): number[] {
  return values.map((value) => (typeof value === 'number' && Number.isFinite(value) ? Math.max(0, value) : 0));
}

export const RECORDED_BARS = 64;
export const CARD_BARS = 40;

export function recorded_waveform(samples: readonly number[]): number[] {
  if (samples.length === 0) return new Array(RECORDED_BARS).fill(0.1);
  return bucket_peaks(clean_samples(samples), RECORDED_BARS);
}

export function card_waveform(waveform: readonly unknown[] | null | undefined): number[] {
  if (!Array.isArray(waveform) || waveform.length === 0) return new Array(CARD_BARS).fill(0.15);
  const samples = clean_samples(waveform);
  if (samples.length === CARD_BARS) return samples;
  return bucket_peaks(samples, CARD_BARS).map((bar) => Math.max(0.06, bar));
}
