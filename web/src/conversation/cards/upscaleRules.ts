// Which upscale factors a chat picture can have: the service caps the result near 17 megapixels.

export type UpscaleFactor = 2 | 3 | 4;
export type UpscaleBackend = 'esrgan' | 'imagen';
export const UPSCALE_FACTORS: readonly UpscaleFactor[] = [2, 3, 4];
const MAX_RESULT_PIXELS = 17_000_000;
const LARGE_EDGE = 2048;

export type PictureSize = { width: number; height: number } | null;

function is_known(size: PictureSize): size is { width: number; height: number } {
  return !!size && Number.isFinite(size.width) && Number.isFinite(size.height) && size.width >= 1 && size.height >= 1;
}

export function upscale_fits(size: PictureSize, factor: UpscaleFactor): boolean {
  return is_known(size) && size.width * size.height * factor * factor <= MAX_RESULT_PIXELS;
}

/** The factors offered: every fitting one, or only ×2 while the size is unknown. */
export function allowed_factors(size: PictureSize): UpscaleFactor[] {
  if (!is_known(size)) return [2];
  return UPSCALE_FACTORS.filter((factor) => upscale_fits(size, factor));
}

/** Upscaling is offered while the size is unknown, or the picture is small and some factor fits. */
export function can_offer_upscale(size: PictureSize): boolean {
  if (!is_known(size)) return true;
  return Math.max(size.width, size.height) < LARGE_EDGE && allowed_factors(size).length > 0;
}

export function credits_label(n: number): string {
  if (n === 1) return '1 кредит';
  if (n >= 2 && n <= 4) return `${n} кредита`;
  return `${n} кредитов`;
}
