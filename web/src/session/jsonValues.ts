// Reading the service's JSON answers field by field: a value of the wrong type reads as absent.
export type JsonRecord = Record<string, unknown>;

export const as_record = (value: unknown): JsonRecord | null =>
  value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as JsonRecord) : null;
export const number_or = (value: unknown, fallback: number): number => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
export const number_or_null = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);
export const string_or_null = (value: unknown): string | null => (typeof value === 'string' ? value : null);
