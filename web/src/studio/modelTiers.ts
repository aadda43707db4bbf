// The image models the studio offers, their default prices and limits, and what a loaded usage
// changes in them. An unknown tier id reads as the default row in every column.
import type { AiUsage, ImageGenConfig } from './aiUsage';

export type ModelTierId =
  | 'nano'
  | 'nano2'
  | 'nano_pro'
  | 'gpt_image_15'
  | 'gpt_image_15_high'
  | 'gpt_image_2'
  | 'gpt_image_2_high'
  | 'flux_schnell'
  | 'flux_pro'
  | 'flux_2_pro'
  | 'flux_2_max'
  | 'seedream_5'
  | 'recraft_v3';

export type ModelTier = {
  id: ModelTierId;
  label: string;
  cost: number;
  maxReferences: number;
  negativePrompt: boolean;
  /** Null: every aspect ratio, in the order of ASPECT_RATIO_OPTIONS. */
  aspects: readonly string[] | null;
};

const GPT_ASPECTS = ['1:1', '3:2', '2:3'];

export const MODEL_TIERS: readonly ModelTier[] = [
  { id: 'nano', label: 'Nano Banana', cost: 12, maxReferences: 3, negativePrompt: false, aspects: null },
  { id: 'nano2', label: 'Nano Banana 2', cost: 20, maxReferences: 5, negativePrompt: false, aspects: null },
  { id: 'nano_pro', label: 'Nano Banana Pro', cost: 40, maxReferences: 14, negativePrompt: false, aspects: null },
  { id: 'gpt_image_15', label: 'GPT Image 1.5', cost: 20, maxReferences: 5, negativePrompt: false, aspects: GPT_ASPECTS },
  { id: 'gpt_image_15_high', label: 'GPT Image 1.5 HIGH', cost: 60, maxReferences: 5, negativePrompt: false, aspects: GPT_ASPECTS },
  { id: 'gpt_image_2', label: 'GPT Image 2', cost: 20, maxReferences: 5, negativePrompt: false, aspects: GPT_ASPECTS },
  { id: 'gpt_image_2_high', label: 'GPT Image 2 HIGH', cost: 60, maxReferences: 5, negativePrompt: false, aspects: GPT_ASPECTS },
  { id: 'flux_schnell', label: 'FLUX Schnell', cost: 1, maxReferences: 0, negativePrompt: false, aspects: null },
  { id: 'flux_pro', label: 'FLUX 1.1 Pro', cost: 8, maxReferences: 1, negativePrompt: true, aspects: null },
  { id: 'flux_2_pro', label: 'FLUX 2 Pro', cost: 14, maxReferences: 8, negativePrompt: false, aspects: null },
  { id: 'flux_2_max', label: 'FLUX 2 Max', cost: 20, maxReferences: 10, negativePrompt: true, aspects: null },
  {
    id: 'seedream_5',
    label: 'Seedream 5.0',
    cost: 18,
    maxReferences: 14,
    negativePrompt: false,
    aspects: ['1:1', '4:3', '3:4', '16:9', '9:16', '3:2', '2:3', '21:9'],
  },
  {
    id: 'recraft_v3',
    label: 'Recraft v3',
    cost: 12,
    maxReferences: 0,
    negativePrompt: false,
    aspects: ['1:1', '16:9', '4:3', '3:2', '2:3', '3:4', '5:4', '4:5', '9:16'],
  },
];

export const DEFAULT_TIER_ID: ModelTierId = 'nano';

const BY_ID = new Map<string, ModelTier>(MODEL_TIERS.map((tier) => [tier.id, tier]));

export function is_model_tier_id(id: unknown): id is ModelTierId {
  return typeof id === 'string' && BY_ID.has(id);
}

/** The tier's row; the default row for an unknown id. */
export function model_tier(id: string): ModelTier {
  return BY_ID.get(id) ?? (BY_ID.get(DEFAULT_TIER_ID) as ModelTier);
}

export function tier_label(id: string): string {
  return model_tier(id).label;
}

/** The loaded usage's price when it holds a finite one for the tier, else the default. */
export function tier_cost(id: string, usage: AiUsage | null | undefined): number {
  const served = usage?.imageGen?.tierCosts[id];
  return typeof served === 'number' && Number.isFinite(served) ? served : model_tier(id).cost;
}

/** Fixed by the table: the service sends no reference limits. */
export function tier_max_references(id: string): number {
  return model_tier(id).maxReferences;
}

export function tier_supports_negative(id: string, usage: AiUsage | null | undefined): boolean {
  const served = usage?.imageGen?.tierSupportsNegativePrompt?.[id];
  return typeof served === 'boolean' ? served : model_tier(id).negativePrompt;
}

/** "gpt_image_2" when listed, else "nano" when listed, else the first; "nano" for none. */
export function default_image_tier(list: readonly string[]): string {
  if (list.length === 0) return DEFAULT_TIER_ID;
  if (list.includes('gpt_image_2')) return 'gpt_image_2';
  if (list.includes('nano')) return 'nano';
  return list[0];
}

export function usage_default_tier(config: ImageGenConfig | null | undefined): string {
  if (!config || config.tiers.length === 0) return DEFAULT_TIER_ID;
  if (config.defaultTier && config.tiers.includes(config.defaultTier)) return config.defaultTier;
  return default_image_tier(config.tiers);
}

/** The tiers a usage offers; ["nano"] when it offers no image models. */
export function offered_tiers(usage: AiUsage | null | undefined): string[] {
  const tiers = usage?.imageGen?.tiers;
  return tiers && tiers.length > 0 ? [...tiers] : [DEFAULT_TIER_ID];
}
