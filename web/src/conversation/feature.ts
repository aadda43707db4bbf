// How the chat plugs into the app: the chats section of the sidebar, the conversation view in
// the content pane and the forward dialog after the layout.
import type { AppFeature } from './core';
import { ForwardHost } from './forward/ForwardHost';
import { ChatsSection } from './sidebar/ChatsSection';
import { ConversationView } from './view/ConversationView';

export const conversationFeature: AppFeature = {
  name: 'conversation',
  slots: { sidebarChats: ChatsSection, conversation: ConversationView, afterLayout: ForwardHost },
};
