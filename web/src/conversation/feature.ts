// How the chat plugs into the app: the chats section of the sidebar and the conversation view
// in the content pane.
import type { AppFeature } from './core';
import { ChatsSection } from './sidebar/ChatsSection';
import { ConversationView } from './view/ConversationView';

export const conversationFeature: AppFeature = {
  name: 'conversation',
  slots: { sidebarChats: ChatsSection, conversation: ConversationView },
};
