// Upscaling and background removal: which backends are offered, what a factor costs, and which
// factors a picture of a given size can take.
import type { AiUsage, ImageUpscaleConfig, UpscaleBackend } from './aiUsage';

export type UpscaleFactor = 2 | 3 | 4;

export const DEFAULT_UPSCALE_COSTS: Record<UpscaleBackend, Record<'x2' | 'x3' | 'x4', number>> = {
  imagen: { x2: 5, x3: 2, x4: 3 },
  esrgan: { x2: 1, x3: 2, x4: 4 },
};

export const BG_REMOVE_COST = 2;
/** width × height × factor² of an upscaled picture stays within this. */
export const UPSCALE_PIXEL_LIMIT = 17_000_000;

export function upscale_backends(config: ImageUpscaleConfig | null | undefined): UpscaleBackend[] {
  return config ? [...config.backends] : ['imagen'];
}

export function preferred_upscale_backend(backends: readonly UpscaleBackend[]): UpscaleBackend {
  if (backends.includes('esrgan')) return 'esrgan';
  return backends[0] ?? 'imagen';
}

export function upscale_cost(factor: UpscaleFactor, backend: UpscaleBackend, config: ImageUpscaleConfig | null | undefined): number {
  const key = `x${factor}` as const;
  const costs = config ? config.costs[backend] : DEFAULT_UPSCALE_COSTS[backend];
  return costs[key];
}

export function upscale_fits(width: number, height: number, factor: UpscaleFactor): boolean {
  return Number.isFinite(width) && Number.isFinite(height) && width >= 1 && height >= 1 && width * height * factor * factor <= UPSCALE_PIXEL_LIMIT;
}

/** Whether the usage offers background removal. */
export function bg_remove_available(usage: AiUsage | null | undefined): boolean {
  return usage?.bgRemoveAvailable === true;
}
