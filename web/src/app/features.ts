// Every feature of the app. The order is the order in which features that share a layout slot
// are drawn there (see AppFeature in shell/appFeature.ts for how a feature registers).
import type { AppFeature } from '../shell';
import { conversationFeature } from '../conversation';

export const APP_FEATURES: readonly AppFeature[] = [conversationFeature];
