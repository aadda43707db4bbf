/**
 * sent: the socket (or the service, for a vault note) took it; queued: the outbox keeps it until
 * it can go; not-stored: nothing keeps it (refused before storing, or the outbox was full).
 */
export type SendResult = 'sent' | 'queued' | 'not-stored';

export const is_stored = (result: SendResult): boolean => result !== 'not-stored';
