// How the chat plugs into the app: the chats section of the sidebar, the conversation view in
// the content pane, the forward dialog after the layout, its sources around the signed-in layout,
// and what it lends others: the workspace search of the topic lists, and message text, the picture
// viewer and file saving of board cards.
import { lazy_named, lazy_slot, type AppFeature } from './core';
import { request_search_jump } from './search/searchJumpRequest';

export const conversationFeature: AppFeature = {
  name: 'conversation',
  providers: { signedIn: lazy_named(() => import('./sourcesFromPorts'), 'ConversationSourcesFromPorts') },
  slots: {
    sidebarChats: lazy_slot(() => import('./sidebar/ChatsSection'), 'ChatsSection'),
    conversation: lazy_slot(() => import('./view/ConversationView'), 'ConversationView'),
    afterLayout: lazy_slot(() => import('./forward/ForwardHost'), 'ForwardHost'),
  },
  provides: {
    WorkspaceSearchPanel: lazy_named(() => import('./search/WorkspaceSearchPanel'), 'WorkspaceSearchPanel'),
    requestSearchJump: request_search_jump,
    MessageText: lazy_named(() => import('./display/MessageText'), 'MessageText'),
    CardImageViewer: lazy_named(() => import('./viewer/SavingImageViewer'), 'SavingImageViewer'),
    saveFileFromUrl: (url, fileName) => import('./saving/saveFile').then((module) => module.save_file_from_url(url, fileName)),
  },
};
