// Every port a part of the app asks through (shell/featurePorts.ts). The compiler holds this list
// to the declarations, so composing the features can name any port that no feature provides.
import type { PortName } from '../shell';

export const PORT_NAMES = Object.keys({
  useUnreadCountsRefresh: true,
  useIncomingAlerts: true,
  refreshTopicList: true,
  scheduleMarkTopicRead: true,
  runComposerCommand: true,
  topicNotifyMode: true,
  useContactsSource: true,
  loadTopicView: true,
  topicActionsFor: true,
  searchWorkspaceMessages: true,
  MembersDialog: true,
  TopicPrivacyDialog: true,
  loadWorkspaceMembers: true,
  forwardTargets: true,
  PaymentCard: true,
  OrderCard: true,
  useTopicSlashHints: true,
  usePersonalPins: true,
  WorkspaceSearchPanel: true,
  requestSearchJump: true,
  useHotWorkspace: true,
  MessageText: true,
  CardImageViewer: true,
  saveFileFromUrl: true,
} satisfies Record<PortName, true>) as PortName[];
