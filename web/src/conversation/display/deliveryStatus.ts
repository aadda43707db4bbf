import type { LocalMessageRow } from '../core';

export type DeliveryIcon = 'circle-x' | 'clock' | 'circle-small' | 'check-check' | 'check';

/** The status icon of one of the user's own messages, or null when none is shown. */
export function delivery_status_icon(
  row: Pick<LocalMessageRow, 'pending' | 'queued' | 'failed' | 'read'>,
  showsReceipts: boolean,
): DeliveryIcon | null {
  if (row.failed) return 'circle-x';
  if (row.pending && row.queued) return 'clock';
  if (row.pending) return 'circle-small';
  if (!showsReceipts) return null;
  return row.read ? 'check-check' : 'check';
}
