// Every feature of the app. The order is the order in which features that share a layout slot
// are drawn there (see AppFeature in shell/appFeature.ts for how a feature registers).
import { boardsFeature } from '../boards';
import { contactsFeature } from '../contacts';
import { docsFeature } from '../docs';
import { conversationFeature } from '../conversation/feature';
import type { AppFeature } from '../shell';
import { settingsFeature } from '../settings';
import { studioFeature } from '../studio';
import { updatesFeature } from '../updates';
import { vaultsFeature } from '../vaults/feature';
import { workspacesFeature } from '../workspaces/feature';
import { topicRailFeature } from '../workspaces/topics/feature';

export const APP_FEATURES: readonly AppFeature[] = [
  updatesFeature,
  contactsFeature,
  conversationFeature,
  studioFeature,
  vaultsFeature,
  workspacesFeature,
  topicRailFeature,
  boardsFeature,
  docsFeature,
  settingsFeature,
];
