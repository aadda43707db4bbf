import { describe, expect, it } from 'vitest';
import { place_menu } from './menuPlacement';

describe('place_menu', () => {
  const viewport = { width: 1000, height: 800 };

  it('aligns the menu to the right edge of its button, 4 px below it', () => {
    expect(place_menu({ top: 100, bottom: 130, right: 600 }, { width: 200, height: 150 }, viewport)).toEqual({
      left: 400,
      top: 134,
    });
  });

  it('keeps a menu opened near the right edge 8 px inside the viewport', () => {
    expect(place_menu({ top: 10, bottom: 40, right: 1000 }, { width: 220, height: 100 }, viewport).left).toBe(772);
  });

  it('keeps a menu 8 px from the left edge when the button is near it', () => {
    expect(place_menu({ top: 10, bottom: 40, right: 50 }, { width: null, height: null }, viewport).left).toBe(8);
  });

  it('opens above the button when it does not fit below, never above 8 px', () => {
    expect(place_menu({ top: 700, bottom: 730, right: 500 }, { width: 200, height: 100 }, viewport).top).toBe(596);
    expect(place_menu({ top: 50, bottom: 700, right: 500 }, { width: 200, height: 300 }, viewport).top).toBe(8);
  });

  it('uses 220 px and stays below the button until the menu is measured', () => {
    expect(place_menu({ top: 700, bottom: 790, right: 500 }, { width: null, height: null }, viewport)).toEqual({
      left: 280,
      top: 794,
    });
  });
});
