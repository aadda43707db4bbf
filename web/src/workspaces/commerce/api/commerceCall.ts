// The payment and integration calls: the session's typed-call pattern with their own texts for
// refused answers, ids in paths as single segments.
import { api_path, rest_call, BAD_ANSWER_TEXT, UnsafePathSegmentError, type RestCallInit } from '../../../session';
import { payments_error_text, shop_error_text, type ShopCallFamily } from './errorTexts';

export type CommerceCallInit = Omit<RestCallInit, 'errorText' | 'label'>;

export async function payments_call(path: string, init: CommerceCallInit = {}): Promise<Record<string, unknown>> {
  return (await rest_call(path, { ...init, label: 'payments', errorText: (failure) => payments_error_text(failure) })).body;
}

export async function shop_call(family: ShopCallFamily, path: string, init: CommerceCallInit = {}): Promise<Record<string, unknown>> {
  return (await rest_call(path, { ...init, label: family, errorText: (failure) => shop_error_text(failure, family) })).body;
}

/** A binding's path; an id that names nothing fails as an unknown binding, before any request. */
export function binding_path(family: ShopCallFamily, bindingId: string): string {
  try {
    return api_path`/api/integrations/${family}/bindings/${bindingId}`;
  } catch (error) {
    if (error instanceof UnsafePathSegmentError) throw new Error(shop_error_text({ status: 404, code: 'NOT_FOUND', message: null }, family), { cause: error });
    throw error;
  }
}

/** The record a call returns, or "некорректный ответ сервера". */
export function required<T>(value: T | null | undefined): T {
  if (value === null || value === undefined) throw new Error(BAD_ANSWER_TEXT);
  return value;
}
