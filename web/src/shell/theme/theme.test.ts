// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  apply_saved_theme,
  apply_theme,
  read_saved_theme_id,
  read_tactility,
  theme_palette_ramp,
  theme_tokens,
  theme_variables,
  theme_writes,
  tokens_css,
  with_alpha,
} from './theme';
import { SHARED_TOKENS, THEMED_TOKENS } from './tokenTable';

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute('style');
  document.documentElement.removeAttribute('data-theme');
});

describe('token table', () => {
  it('gives both themes every token exactly once', () => {
    const names = [...THEMED_TOKENS.map((row) => row[0]), ...SHARED_TOKENS.map((row) => row[0])];
    expect(new Set(names).size).toBe(names.length);
    expect(Object.keys(theme_tokens('basalt'))).toEqual(Object.keys(theme_tokens('vessa')));
  });

  it.each([
    ['basalt', 'surface-base', '#161618'],
    ['vessa', 'surface-base', '#fefbf0'],
    ['basalt', 'text-primary', '#e5e5e7'],
    ['vessa', 'shadow-lg', '0 18px 40px rgba(39, 43, 46, 0.16), 0 6px 16px rgba(39, 43, 46, 0.10)'],
    ['vessa', 'fs-lg', '16px'],
    ['basalt', 'media-placeholder-bg', '#000000'],
  ] as const)('%s has %s = %s', (id, token, value) => {
    expect(theme_tokens(id)[token]).toBe(value);
  });
});

describe('theme variables', () => {
  it('writes tokens, then derived variables, then aliases, so the aliases win', () => {
    const writes = theme_writes('basalt').filter(([name]) => name === '--text');
    expect(writes).toEqual([
      ['--text', '#c7c7c9'], // derived: text-secondary
      ['--text', '#e5e5e7'], // alias: text-primary
    ]);
    const bright = theme_writes('vessa').filter(([name]) => name === '--text-bright').map(([, value]) => value);
    expect(bright).toEqual(['#f07d37', '#272b2e']);
  });

  it.each([
    ['vessa', '--accent', '#f07d37'],
    ['vessa', '--accent-10', 'rgba(240, 125, 55, 0.1)'],
    ['vessa', '--surface-soft', 'rgba(240, 125, 55, 0.035)'],
    ['vessa', '--accent-rgb', '240, 125, 55'],
    ['vessa', '--text', '#272b2e'],
    ['vessa', '--text-mid', '#5f6468'],
    ['vessa', '--bg-rgb', '254, 251, 240'],
    ['vessa', '--panel-rgb', '254, 253, 247'],
    ['basalt', '--accent-45', 'rgba(161, 161, 166, 0.45)'],
    ['basalt', '--text-bright', '#e5e5e7'],
    ['basalt', '--radius-full', '9999px'],
    ['basalt', '--shadow-elevated', '0 2px 8px rgba(0, 0, 0, 0.28), 0 1px 2px rgba(0, 0, 0, 0.18)'],
    ['basalt', '--font-accent', theme_tokens('basalt')['font-mono']],
    ['basalt', '--msg-own-bg-opaque', '#2c2c2e'],
  ] as const)('%s ends with %s = %s', (id, name, value) => {
    expect(theme_variables(id).get(name)).toBe(value);
  });

  it.each([
    ['#abc', 0.5, 'rgba(170, 187, 204, 0.5)'],
    [' #AABBCC ', 0.02, 'rgba(170, 187, 204, 0.02)'],
    ['rgb(1, 2, 3)', 0.1, 'rgb(1, 2, 3)'],
    ['#abcd', 0.1, '#abcd'],
  ])('accent %s at %s is %s', (colour, alpha, expected) => {
    expect(with_alpha(colour, alpha)).toBe(expected);
  });

  it('the style sheet defaults are the table (run vitest -u after changing the table)', async () => {
    await expect(tokens_css()).toMatchFileSnapshot('../styles/tokens.css');
  });
});

describe('applying a theme', () => {
  it('writes the vessa variables, the attribute and the change event', () => {
    const events: unknown[] = [];
    const listener = (event: Event) => events.push((event as CustomEvent).detail);
    window.addEventListener('quen-theme-change', listener);
    apply_theme('vessa');
    window.removeEventListener('quen-theme-change', listener);
    const root = document.documentElement;
    expect(root.dataset.theme).toBe('vessa');
    expect(root.style.getPropertyValue('--accent')).toBe('#f07d37');
    expect(root.style.getPropertyValue('--accent-10')).toBe('rgba(240, 125, 55, 0.1)');
    expect(root.style.getPropertyValue('--text')).toBe('#272b2e');
    expect(root.style.getPropertyValue('--font-ui').startsWith('Jost')).toBe(true);
    expect(root.style.getPropertyValue('--font-mono').startsWith('Jost')).toBe(true);
    expect(events).toEqual([{ themeId: 'vessa' }]);
  });

  it('raises no page event for an element other than the root', () => {
    let raised = false;
    const listener = () => (raised = true);
    window.addEventListener('quen-theme-change', listener);
    const preview = document.createElement('div');
    apply_theme('vessa', preview);
    window.removeEventListener('quen-theme-change', listener);
    expect(raised).toBe(false);
    expect(preview.dataset.theme).toBe('vessa');
  });

  it.each([
    [null, 'basalt'],
    ['vessa', 'vessa'],
    ['VESSA', 'basalt'],
    ['dark', 'basalt'],
    ['', 'basalt'],
  ])('a stored theme %j reads as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem('zev.theme', stored);
    expect(read_saved_theme_id()).toBe(expected);
    expect(apply_saved_theme()).toBe(expected);
    expect(document.documentElement.dataset.theme).toBe(expected);
  });

  it.each([
    [null, 'low'],
    ['off', 'off'],
    ['high', 'high'],
    ['extreme', 'low'],
  ])('a stored tactility %j reads as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem('quen.tactility', stored);
    expect(read_tactility()).toBe(expected);
  });
});

describe('palette ramp', () => {
  it('ramps from the background to the accent of basalt', () => {
    apply_theme('basalt');
    expect(theme_palette_ramp()).toEqual([
      [22, 22, 24],
      [61, 61, 64],
      [108, 108, 112],
      [161, 161, 166],
    ]);
  });

  it('falls back to basalt when the variables are not hex colours', () => {
    document.documentElement.style.setProperty('--surface-base', 'transparent');
    document.documentElement.style.setProperty('--accent', 'var(--x)');
    expect(theme_palette_ramp()[0]).toEqual([22, 22, 24]);
    expect(theme_palette_ramp()[3]).toEqual([161, 161, 166]);
  });

  it('reads three-digit colours', () => {
    document.documentElement.style.setProperty('--surface-base', '#000');
    document.documentElement.style.setProperty('--accent', ' #FFF ');
    expect(theme_palette_ramp()).toEqual([
      [0, 0, 0],
      [71, 71, 71],
      [158, 158, 158],
      [255, 255, 255],
    ]);
  });
});
