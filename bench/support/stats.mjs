// Figures for noisy machines: variants run in a rotating order, ratios are taken run by run
// against the baseline of the same round, and every figure is a median with its spread.

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** The order of the variants in round `round`: each one leads in turn, so none always runs last. */
export function rotated(variants, round) {
  const shift = round % variants.length;
  return [...variants.slice(shift), ...variants.slice(0, shift)];
}

/** `measured[i] / baseline[i]`: each run against the baseline of its own round. */
export function pairedRatios(measured, baseline) {
  if (measured.length !== baseline.length) throw new Error('paired figures need one baseline per run');
  return measured.map((value, i) => value / baseline[i]);
}

/** "12.3 ms (11.9–14.0)" or "1.25x (1.10–1.40)": the median, then the smallest and largest run. */
export function summary(values, unit = 'ms', digits = 1) {
  const fmt = (v) => v.toFixed(digits);
  const spread = values.length > 1 ? ` (${fmt(Math.min(...values))}–${fmt(Math.max(...values))})` : '';
  const gap = unit === 'x' ? '' : ' ';
  return `${fmt(median(values))}${gap}${unit}${spread}`;
}

export function ratioSummary(measured, baseline) {
  return summary(pairedRatios(measured, baseline), 'x', 2);
}

/**
 * How a cost grows with the item count, from the medians at the smallest and largest count:
 * "x10 items: x10.4 time (1.04 per item)". A per-item factor of 1 is linear growth.
 */
export function growth(smallCount, smallValues, largeCount, largeValues) {
  const items = largeCount / smallCount;
  const cost = median(largeValues) / median(smallValues);
  return `x${items.toFixed(0)} items: x${cost.toFixed(1)} time (${(cost / items).toFixed(2)} per item)`;
}
