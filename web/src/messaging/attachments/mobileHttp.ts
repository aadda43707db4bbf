// The mobile host sends uploads through its native HTTP plugin: the web view's own requests would
// be cut short when the app goes to the background. Bodies cross as Base64 file data.
import { CapacitorHttp } from '@capacitor/core';
import { bytes_to_base64 } from '../../host';

export type MobileAnswer = { status: number; data: unknown };

export async function mobile_http_send(method: 'PUT' | 'POST', url: string, headers: Record<string, string>, body: Uint8Array): Promise<MobileAnswer> {
  const answer = await CapacitorHttp.request({ url, method, headers, data: bytes_to_base64(body), dataType: 'file' });
  return { status: answer.status, data: answer.data };
}

/** The answer's data as text, whether the plugin parsed it as JSON or not. */
export function mobile_answer_text(answer: MobileAnswer): string {
  if (typeof answer.data === 'string') return answer.data;
  try {
    return JSON.stringify(answer.data ?? null);
  } catch {
    return '';
  }
}
