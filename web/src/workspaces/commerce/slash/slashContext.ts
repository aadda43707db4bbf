// What decides which slash hints a topic offers: the topic's flags from the service and whether
// the account is the platform's integration manager. Either failing means "no" for its part.
import { fetch_me_capabilities } from '../../../session';
import { fetch_slash_flags } from '../api/paymentsApi';
import { NO_SLASH_FLAGS, type SlashHintFlags } from '../api/records';

export { slash_hints_for } from './hints';

export type LoadedSlashContext = SlashHintFlags & { isPlatformIntegrationManager: boolean };

export async function load_slash_context(topic: { workspaceId: string; topicId: string }, signal: AbortSignal): Promise<LoadedSlashContext> {
  const [flags, capabilities] = await Promise.all([
    fetch_slash_flags(topic, signal).catch(() => NO_SLASH_FLAGS),
    fetch_me_capabilities(signal).catch(() => null),
  ]);
  return { ...flags, isPlatformIntegrationManager: capabilities?.is_platform_integration_manager === true };
}
