// The picture shapes a generation may ask for, in their fixed order. The labels use the ratio
// sign U+2236, not a colon.
import { model_tier } from './modelTiers';

export type AspectRatioOption = { value: string; label: string; icon: string };

export const ASPECT_RATIO_OPTIONS: readonly AspectRatioOption[] = [
  { value: '1:1', label: 'Квадрат (1∶1)', icon: '/icons_image/1x1.svg' },
  { value: '16:9', label: 'Широкий экран (16∶9)', icon: '/icons_image/16x9.svg' },
  { value: '5:4', label: 'Арт-принт (5∶4)', icon: '/icons_image/5x4.svg' },
  { value: '4:3', label: 'Классика (4∶3)', icon: '/icons_image/4x3.svg' },
  { value: '3:2', label: 'Фото (3∶2)', icon: '/icons_image/3x2.svg' },
  { value: '2:3', label: 'Книга (2∶3)', icon: '/icons_image/2x3.svg' },
  { value: '3:4', label: 'Портрет (3∶4)', icon: '/icons_image/3x4.svg' },
  { value: '4:5', label: 'Вертикальный (4∶5)', icon: '/icons_image/4x5.svg' },
  { value: '9:16', label: 'Мобильный (9∶16)', icon: '/icons_image/9x16.svg' },
  { value: '21:9', label: 'Ультраширокий (21∶9)', icon: '/icons_image/21x9.svg' },
];

/** The options a tier allows, in the order of its row (all ten for most tiers). */
export function aspect_options_for_tier(tier: string): AspectRatioOption[] {
  const allowed = model_tier(tier).aspects;
  if (!allowed) return [...ASPECT_RATIO_OPTIONS];
  return allowed.map((value) => ASPECT_RATIO_OPTIONS.find((option) => option.value === value) as AspectRatioOption);
}

/** width ÷ height of "w:h", or null when it does not read as two finite positive numbers. */
export function aspect_ratio_value(aspect: string): number | null {
  const match = /^\s*([0-9]*\.?[0-9]+)\s*:\s*([0-9]*\.?[0-9]+)\s*$/.exec(aspect);
  if (!match) return null;
  const w = Number(match[1]);
  const h = Number(match[2]);
  return Number.isFinite(w) && Number.isFinite(h) && w > 0 && h > 0 ? w / h : null;
}

/** The aspect when the tier allows it, else the allowed one nearest in ratio (the first on a tie). */
export function coerce_aspect(aspect: string, tier: string): string {
  const options = aspect_options_for_tier(tier).map((option) => option.value);
  if (options.includes(aspect)) return aspect;
  const wanted = aspect_ratio_value(aspect);
  if (wanted === null) return options[0] ?? '1:1';
  let best = options[0] ?? '1:1';
  let bestDistance = Infinity;
  for (const value of options) {
    const distance = Math.abs((aspect_ratio_value(value) as number) - wanted);
    if (distance < bestDistance) {
      best = value;
      bestDistance = distance;
    }
  }
  return best;
}

/** The shape of all ten nearest to a picture's size (by the logarithm of the ratio); "1:1" for a bad size. */
export function nearest_aspect(width: number, height: number): string {
  if (!Number.isFinite(width) || !Number.isFinite(height) || width < 1 || height < 1) return '1:1';
  const ratio = width / height;
  let best = '1:1';
  let bestDistance = Infinity;
  for (const option of ASPECT_RATIO_OPTIONS) {
    const distance = Math.abs(Math.log(ratio / (aspect_ratio_value(option.value) as number)));
    if (distance < bestDistance) {
      best = option.value;
      bestDistance = distance;
    }
  }
  return best;
}
