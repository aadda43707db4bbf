import { describe, expect, it } from 'vitest';
import { payment_question, payment_rubles } from './workspacePlan';

describe('the bank question', () => {
  it.each([
    [99000, '990'],
    [299000, '2990'],
    [99050, '991'],
    [99049, '990'],
    [0, '0'],
    [-40, '0'],
  ])('%i kopecks read %s roubles', (minor, rubles) => {
    expect(payment_rubles(minor)).toBe(rubles);
  });

  it('names the amount, then on its own line what happens after paying', () => {
    expect(payment_question(99000)).toBe('Открыть оплату СБП (990 ₽)?\nПосле оплаты тариф обновится автоматически.');
  });
});
