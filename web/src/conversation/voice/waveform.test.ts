import { describe, expect, it } from 'vitest';
import { card_waveform, recorded_waveform } from './waveform';

describe('waveforms', () => {
  it('spreads 3 samples over 64 bars with the loudest at 1', () => {
    const bars = recorded_waveform([0.2, 0.4, 0.1]);
    expect(bars).toHaveLength(64);
    expect(Math.max(...bars)).toBe(1);
    expect(bars[0]).toBeCloseTo(0.5);
    expect(bars[63]).toBeCloseTo(0.25);
    expect(bars[31]).toBe(1);
  });

  it('draws a flat line for a recording without samples', () => {
    expect(recorded_waveform([])).toEqual(new Array(64).fill(0.1));
  });

  it('keeps exactly 40 received values as they are, quiet bars included', () => {
    const values = Array.from({ length: 40 }, (_, i) => (i === 0 ? 0.01 : 0.5));
    expect(card_waveform(values)).toEqual(values);
  });

  it('folds other lengths into 40 bars no lower than 0.06', () => {
    const bars = card_waveform(Array.from({ length: 100 }, (_, i) => (i < 50 ? 0.001 : 0.8)));
    expect(bars).toHaveLength(40);
    expect(bars[0]).toBe(0.06);
    expect(bars[39]).toBe(1);
  });

  it.each([[null], [undefined], [[]]])('draws 40 bars of 0.15 for %j', (waveform) => {
    expect(card_waveform(waveform)).toEqual(new Array(40).fill(0.15));
  });

  it('survives hostile values', () => {
    const bars = card_waveform([Number.NaN, -5, 1e308, 'x', Infinity]);
    expect(bars).toHaveLength(40);
    expect(bars.every((bar) => Number.isFinite(bar) && bar >= 0.06 && bar <= 1)).toBe(true);
  });
});
