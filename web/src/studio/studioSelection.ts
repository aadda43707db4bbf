import type { ConversationRef } from '../messaging';

/** A chosen studio is let go as soon as anything but the main AI bot's chat is selected. */
export function studio_left_behind(studioId: string | null, selection: ConversationRef | null, botId: string): boolean {
  return studioId !== null && !(selection?.kind === 'dm' && selection.peerId === botId);
}
