// Keeps the layout's studio and the studio mode in step with the selected conversation: a studio
// lives in the main AI bot's chat, and the mode only in an AI bot's chat.
import { useEffect } from 'react';
import { MAIN_AI_BOT_USER_ID, is_ai_bot, select_selected_conversation, useChat, useChatSelector } from '../messaging';
import type { ShellSlotProps } from '../shell';
import { studio_left_behind } from './studioSelection';

export function StudioSelectionWatch({ view, navigate }: ShellSlotProps) {
  const selection = useChatSelector(select_selected_conversation);
  const { studioState, dispatchStudio } = useChat();
  const selectedStudioId = view.selectedStudioId;
  const isStudioMode = studioState?.studioMode === true;

  useEffect(() => {
    if (studio_left_behind(selectedStudioId, selection, MAIN_AI_BOT_USER_ID)) navigate({ type: 'drop-studio' });
  }, [selectedStudioId, selection, navigate]);

  useEffect(() => {
    const inBotChat = selection?.kind === 'dm' && is_ai_bot(selection.peerId);
    if (isStudioMode && !inBotChat) dispatchStudio?.({ type: 'studio-set-mode', studioMode: false });
  }, [isStudioMode, selection, dispatchStudio]);
  return null;
}
