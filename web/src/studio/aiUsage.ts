// The user's AI credits and the price list, as the service reports them in `AiUsage`. Whatever
// is valid in an answer is kept: bad packages are dropped, an image config with an unknown
// backend is dropped whole, and prices fall back to the defaults.
import { MODEL_TIERS, is_model_tier_id } from './modelTiers';
import { DEFAULT_UPSCALE_COSTS } from './upscalePricing';

export type CreditTopUpTier = { id: string; credits: number; rub: number; promo?: 'studio_vessa_intro' };

export type ImageGenBackend = 'google' | 'openai' | 'replicate' | 'multi';

export type ImageGenConfig = {
  backend: ImageGenBackend;
  /** Known tier ids the service offers, in its order. */
  tiers: string[];
  tierCosts: Record<string, number>;
  tierSupportsNegativePrompt?: Record<string, boolean>;
  defaultTier?: string;
};

export type UpscaleBackend = 'imagen' | 'esrgan';

export type ImageUpscaleConfig = {
  backends: UpscaleBackend[];
  costs: Record<UpscaleBackend, Record<'x2' | 'x3' | 'x4', number>>;
};

export type AiUsage = {
  used: number;
  limit: number;
  /** ISO time at which the free window refills; empty when unknown. */
  resetsAt: string;
  premiumCredits: number;
  tiers: CreditTopUpTier[];
  imageGen?: ImageGenConfig;
  imageUpscale?: ImageUpscaleConfig;
  bgRemoveAvailable: boolean;
};

const BACKENDS: readonly ImageGenBackend[] = ['google', 'openai', 'replicate', 'multi'];
const UPSCALE_BACKENDS: readonly UpscaleBackend[] = ['imagen', 'esrgan'];

function is_record(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function finite(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** A served price: rounded down and at least 0; the default when it is no finite number. */
function price(value: unknown, fallback: number): number {
  return finite(value) ? Math.max(0, Math.floor(value)) : fallback;
}

function read_top_up_tier(value: unknown): CreditTopUpTier | null {
  if (!is_record(value)) return null;
  const id = typeof value.id === 'string' ? value.id.trim() : '';
  if (!id || !finite(value.credits) || !finite(value.rub)) return null;
  const tier: CreditTopUpTier = { id, credits: Math.floor(value.credits), rub: Math.floor(value.rub) };
  if (value.promo === 'studio_vessa_intro') tier.promo = 'studio_vessa_intro';
  return tier;
}

export function read_image_gen_config(value: unknown): ImageGenConfig | undefined {
  if (!is_record(value) || !BACKENDS.includes(value.backend as ImageGenBackend)) return undefined;
  const tiers: string[] = [];
  for (const item of Array.isArray(value.tiers) ? value.tiers : []) {
    const id = typeof item === 'string' ? item.trim() : '';
    if (is_model_tier_id(id) && !tiers.includes(id)) tiers.push(id);
  }
  if (tiers.length === 0) return undefined;
  const served = is_record(value.tierCosts) ? value.tierCosts : {};
  const tierCosts: Record<string, number> = {};
  for (const tier of MODEL_TIERS) tierCosts[tier.id] = price(served[tier.id], tier.cost);
  const config: ImageGenConfig = { backend: value.backend as ImageGenBackend, tiers, tierCosts };
  if (is_record(value.tierSupportsNegativePrompt)) {
    const support: Record<string, boolean> = {};
    for (const tier of tiers) {
      const entry = value.tierSupportsNegativePrompt[tier];
      if (typeof entry === 'boolean') support[tier] = entry;
    }
    if (Object.keys(support).length > 0) config.tierSupportsNegativePrompt = support;
  }
  const defaultTier = typeof value.defaultTier === 'string' ? value.defaultTier.trim() : '';
  if (defaultTier && tiers.includes(defaultTier)) config.defaultTier = defaultTier;
  return config;
}

export function read_image_upscale_config(value: unknown): ImageUpscaleConfig | undefined {
  if (!is_record(value)) return undefined;
  const backends: UpscaleBackend[] = [];
  for (const item of Array.isArray(value.backends) ? value.backends : []) {
    const backend = typeof item === 'string' ? item.trim() : '';
    if (UPSCALE_BACKENDS.includes(backend as UpscaleBackend) && !backends.includes(backend as UpscaleBackend)) backends.push(backend as UpscaleBackend);
  }
  if (backends.length === 0) return undefined;
  const served = is_record(value.costs) ? value.costs : {};
  const costs = {} as ImageUpscaleConfig['costs'];
  for (const backend of UPSCALE_BACKENDS) {
    const row = is_record(served[backend]) ? served[backend] : {};
    const defaults = DEFAULT_UPSCALE_COSTS[backend];
    costs[backend] = { x2: price(row.x2, defaults.x2), x3: price(row.x3, defaults.x3), x4: price(row.x4, defaults.x4) };
  }
  return { backends, costs };
}

/** Every field of an answer read by its rule; an answer that is no object reads as empty. */
export function normalize_ai_usage(value: unknown): AiUsage {
  const record = is_record(value) ? value : {};
  const usage: AiUsage = {
    used: finite(record.used) ? record.used : 0,
    limit: finite(record.limit) ? record.limit : 0,
    resetsAt: typeof record.resetsAt === 'string' ? record.resetsAt : '',
    premiumCredits: finite(record.premiumCredits) ? Math.max(0, Math.floor(record.premiumCredits)) : 0,
    tiers: (Array.isArray(record.tiers) ? record.tiers : []).map(read_top_up_tier).filter((tier): tier is CreditTopUpTier => tier !== null),
    bgRemoveAvailable: record.bgRemoveAvailable === true,
  };
  const imageGen = read_image_gen_config(record.imageGen);
  if (imageGen) usage.imageGen = imageGen;
  const imageUpscale = read_image_upscale_config(record.imageUpscale);
  if (imageUpscale) usage.imageUpscale = imageUpscale;
  return usage;
}

export type CreditBalance = { free: number; premium: number; total: number };

/** Free credits left = max(0, limit − used), plus the premium ones. */
export function credit_balance(usage: AiUsage): CreditBalance {
  const free = Math.max(0, usage.limit - usage.used);
  const premium = Math.max(0, usage.premiumCredits);
  return { free, premium, total: free + premium };
}

/** Known and below one credit; an unknown usage is never exhausted. */
export function credits_exhausted(usage: AiUsage | null | undefined): boolean {
  return !!usage && credit_balance(usage).total < 1;
}
