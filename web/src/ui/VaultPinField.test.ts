import { describe, expect, it } from 'vitest';
import { pin_digits } from './VaultPinField';

describe('the PIN field', () => {
  it.each([
    ['12a3', '123'],
    ['1 2-3.4+5', '12345'],
    ['1234567', '12345'],
    ['<b>1</b>', '1'],
    ['١٢٣', ''],
  ])('keeps the digits of %j: %j', (typed, kept) => {
    expect(pin_digits(typed)).toBe(kept);
  });
});
