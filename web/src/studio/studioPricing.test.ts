import { describe, expect, it } from 'vitest';
import { aspect_options_for_tier, coerce_aspect, nearest_aspect } from './aspectRatios';
import { credit_balance, credits_exhausted, normalize_ai_usage, type AiUsage } from './aiUsage';
import { default_image_tier, offered_tiers, tier_cost, tier_label, tier_max_references, tier_supports_negative, usage_default_tier } from './modelTiers';
import { preferred_upscale_backend, upscale_backends, upscale_cost, upscale_fits } from './upscalePricing';

const usage = (over: Record<string, unknown> = {}) => normalize_ai_usage({ used: 0, limit: 50, ...over });

describe('model tiers', () => {
  it.each([
    ['nano_pro', 'Nano Banana Pro', 40, 14, false],
    ['flux_pro', 'FLUX 1.1 Pro', 8, 1, true],
    ['recraft_v3', 'Recraft v3', 12, 0, false],
    ['dall-e', 'Nano Banana', 12, 3, false],
  ])('%s reads as %s, %i credits, %i references, negative %s', (id, label, cost, refs, negative) => {
    expect(tier_label(id)).toBe(label);
    expect(tier_cost(id, null)).toBe(cost);
    expect(tier_max_references(id)).toBe(refs);
    expect(tier_supports_negative(id, null)).toBe(negative);
  });

  it('takes served prices rounded down and at least zero, and served negative support', () => {
    const served = usage({ imageGen: { backend: 'multi', tiers: ['nano', 'flux_pro'], tierCosts: { nano: 9.7, flux_pro: -3, nano2: 'x' }, tierSupportsNegativePrompt: { nano: true, flux_pro: 'no' } } });
    expect(tier_cost('nano', served)).toBe(9);
    expect(tier_cost('flux_pro', served)).toBe(0);
    expect(tier_cost('nano2', served)).toBe(20);
    expect(tier_supports_negative('nano', served)).toBe(true);
    expect(tier_supports_negative('flux_pro', served)).toBe(true);
  });

  it.each([
    [[], 'nano'],
    [['flux_pro', 'gpt_image_2', 'nano'], 'gpt_image_2'],
    [['flux_pro', 'nano'], 'nano'],
    [['seedream_5', 'flux_pro'], 'seedream_5'],
  ])('the default of %j is %s', (list, tier) => {
    expect(default_image_tier(list)).toBe(tier);
  });

  it('prefers the served default tier when it is offered', () => {
    expect(usage_default_tier(null)).toBe('nano');
    expect(usage_default_tier(usage({ imageGen: { backend: 'multi', tiers: ['flux_pro', 'nano'], defaultTier: ' flux_pro ' } }).imageGen)).toBe('flux_pro');
    expect(usage_default_tier(usage({ imageGen: { backend: 'multi', tiers: ['flux_pro'], defaultTier: 'nano' } }).imageGen)).toBe('flux_pro');
  });

  it('offers only "nano" at default prices without an image config', () => {
    const bare = usage();
    expect(offered_tiers(bare)).toEqual(['nano']);
    expect(tier_cost('nano', bare)).toBe(12);
  });
});

describe('aspect ratios', () => {
  it('lists a tier subset in its own order and labels with the ratio sign', () => {
    expect(aspect_options_for_tier('gpt_image_2').map((o) => o.label)).toEqual(['Квадрат (1∶1)', 'Фото (3∶2)', 'Книга (2∶3)']);
    expect(aspect_options_for_tier('nano')).toHaveLength(10);
  });

  it.each([
    ['16:9', 'gpt_image_2', '3:2'],
    ['abc', 'recraft_v3', '1:1'],
    ['21:9', 'recraft_v3', '16:9'],
    ['4:3', 'nano', '4:3'],
    ['9:16', 'gpt_image_15', '2:3'],
  ])('coerce_aspect(%s, %s) is %s', (aspect, tier, expected) => {
    expect(coerce_aspect(aspect, tier)).toBe(expected);
  });

  it.each([
    [1000, 500, '16:9'],
    [0, 500, '1:1'],
    [NaN, 10, '1:1'],
    [1080, 1920, '9:16'],
    [1200, 1000, '5:4'],
    [2520, 1080, '21:9'],
  ])('nearest_aspect(%s, %s) is %s', (w, h, expected) => {
    expect(nearest_aspect(w, h)).toBe(expected);
  });
});

describe('upscale pricing', () => {
  it.each([
    [2048, 2048, 2, true],
    [2048, 2048, 3, false],
    [3000, 2000, 2, false],
    [0, 100, 2, false],
    [1000, 1000, 4, true],
  ])('%i × %i fits ×%i: %s', (w, h, factor, fits) => {
    expect(upscale_fits(w, h, factor as 2 | 3 | 4)).toBe(fits);
  });

  it('offers Imagen at its defaults without a config and prefers ESRGAN when served', () => {
    expect(upscale_backends(undefined)).toEqual(['imagen']);
    expect(upscale_cost(2, 'imagen', undefined)).toBe(5);
    const served = usage({ imageUpscale: { backends: [' imagen ', 'esrgan', 'magic'], costs: { esrgan: { x2: 1.9, x4: -1 } } } }).imageUpscale;
    expect(upscale_backends(served)).toEqual(['imagen', 'esrgan']);
    expect(preferred_upscale_backend(upscale_backends(served))).toBe('esrgan');
    expect(upscale_cost(2, 'esrgan', served)).toBe(1);
    expect(upscale_cost(4, 'esrgan', served)).toBe(0);
    expect(upscale_cost(3, 'esrgan', served)).toBe(2);
    expect(preferred_upscale_backend([])).toBe('imagen');
  });
});

describe('ai usage', () => {
  it('keeps what is valid of a garbled answer', () => {
    const read = normalize_ai_usage({
      used: '3',
      limit: 50,
      resetsAt: 7,
      premiumCredits: 12.9,
      tiers: [{ id: ' c375 ', credits: 375.5, rub: 330 }, { id: '', credits: 1, rub: 1 }, { id: 'x', credits: '9', rub: 1 }, { id: 'intro', credits: 100, rub: 49, promo: 'studio_vessa_intro' }, { id: 'p', credits: 1, rub: 1, promo: 'other' }],
      imageGen: { backend: 'dall-e', tiers: ['nano'] },
      imageUpscale: { backends: [] },
      bgRemoveAvailable: 'yes',
    });
    expect(read).toEqual({
      used: 0,
      limit: 50,
      resetsAt: '',
      premiumCredits: 12,
      tiers: [{ id: 'c375', credits: 375, rub: 330 }, { id: 'intro', credits: 100, rub: 49, promo: 'studio_vessa_intro' }, { id: 'p', credits: 1, rub: 1 }],
      bgRemoveAvailable: false,
    } satisfies AiUsage);
  });

  it('drops unknown tiers and keeps the config only while one survives', () => {
    expect(usage({ imageGen: { backend: 'multi', tiers: ['dall-e', ' nano ', 'nano'] } }).imageGen?.tiers).toEqual(['nano']);
    expect(usage({ imageGen: { backend: 'multi', tiers: ['dall-e'] } }).imageGen).toBeUndefined();
  });

  it.each([
    [{ used: 10, limit: 50, premiumCredits: 5 }, { free: 40, premium: 5, total: 45 }, false],
    [{ used: 60, limit: 50, premiumCredits: 0 }, { free: 0, premium: 0, total: 0 }, true],
    [{ used: 50, limit: 50, premiumCredits: 1 }, { free: 0, premium: 1, total: 1 }, false],
  ])('%j leaves %j (exhausted %s)', (raw, balance, exhausted) => {
    const read = normalize_ai_usage(raw);
    expect(credit_balance(read)).toEqual(balance);
    expect(credits_exhausted(read)).toBe(exhausted);
  });

  it('never counts an unknown usage as exhausted', () => {
    expect(credits_exhausted(null)).toBe(false);
  });
});
