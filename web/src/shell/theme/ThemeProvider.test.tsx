// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ThemeProvider, useTheme, type ThemeContextValue } from './ThemeProvider';

let theme: ThemeContextValue;
function Probe() {
  theme = useTheme();
  return null;
}

function mount() {
  render(
    <ThemeProvider>
      <Probe />
    </ThemeProvider>,
  );
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('ThemeProvider', () => {
  it('switching the theme stores it, applies it and describes it', () => {
    mount();
    expect(theme.themeId).toBe('basalt');
    act(() => theme.setThemeId('vessa'));
    expect(localStorage.getItem('zev.theme')).toBe('vessa');
    expect(document.documentElement.dataset.theme).toBe('vessa');
    expect(theme.currentPreset.label).toBe('Весса');
    expect(theme.preference).toEqual({
      presetId: 'vessa',
      palette: { background: '#fefbf0', panel: '#fefdf7', accent: '#f07d37', text: '#272b2e' },
      visualMode: 'modern',
    });
    expect(theme.presets.map((preset) => preset.id)).toEqual(['basalt', 'vessa']);
    expect(theme.visualMode).toBe('modern');
  });

  it('a theme that cannot be stored reaches the caller and changes nothing', () => {
    mount();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    expect(() => act(() => theme.setThemeId('vessa'))).toThrow('quota');
    expect(theme.themeId).toBe('basalt');
  });

  it('tactility applies even when it cannot be stored', () => {
    mount();
    expect(document.documentElement.dataset.tactility).toBe('low');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    act(() => theme.setTactility('high'));
    expect(theme.tactility).toBe('high');
    expect(document.documentElement.dataset.tactility).toBe('high');
  });
});
