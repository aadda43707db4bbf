// What the messaging core asks of the features, as ports (shell/featurePorts.ts): the contacts
// count unread direct messages and know whom a notification names; the workspaces keep the topic
// lists and their read marks, and run the commands a composer text may be.
import type { IncomingAlerts } from './messagingEnv';
import type { ComposerCommand, ComposerCommandResult } from './sending/composerCommands';

declare module '../shell/featurePorts' {
  interface FeaturePorts {
    /** The recount of the unread direct messages, for the badges and the sidebar. */
    useUnreadCountsRefresh(): () => void;
    /** The sound and system notification of each incoming message. */
    useIncomingAlerts(): IncomingAlerts;
    /** Reloads a workspace's topic list: new activity, read marks. */
    refreshTopicList(workspaceId: string): void;
    /** Marks the topic on screen read up to its newest message, a moment later. */
    scheduleMarkTopicRead(workspaceId: string, topicId: string): void;
    /** A composer text that is a command (slash commands, integrations) runs instead of being sent; null: send it. */
    runComposerCommand(command: ComposerCommand): Promise<ComposerCommandResult | null>;
  }
}
