import { describe, expect, it } from 'vitest';
import { relative_time_label, short_age_label } from './ageLabels';

const NOW = new Date(2026, 5, 15, 18, 0, 0).getTime();
const MIN = 60_000;
const DAY = 24 * 60 * MIN;

describe('short_age_label', () => {
  it.each([
    [30_000, 'сейчас'],
    [5 * MIN, '5 мин.'],
    [3 * 60 * MIN, '3 ч.'],
    [2 * DAY, '2 д.'],
    [29 * DAY, '4 нед.'],
    [40 * DAY, '1 мес.'],
    [400 * DAY, '1 г.'],
  ])('%d ms ago reads %j', (age, label) => {
    expect(short_age_label(NOW - age, NOW)).toBe(label);
  });

  it('reads a time in the future (a clock ahead) as now', () => {
    expect(short_age_label(NOW + 10 * MIN, NOW)).toBe('сейчас');
  });
});

describe('relative_time_label', () => {
  it.each([
    [20_000, 'только что'],
    [7 * MIN, '7 мин. назад'],
    [2 * 60 * MIN, '2 ч. назад'],
    [DAY, 'вчера'],
    [5 * DAY, '10 июн.'],
    [200 * DAY, '27 нояб. 2025'],
  ])('%d ms ago reads %j', (age, label) => {
    expect(relative_time_label(NOW - age, NOW)).toBe(label);
  });
});
