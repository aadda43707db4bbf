// What the payments offer the rest of the app, kept small: the work itself loads with the first
// command, hint or card that needs it, so nothing of it weighs on the first screen.
import { useEffect, useMemo, useState } from 'react';
import type { ComposerCommand, ComposerCommandResult } from '../../messaging';
import type { LoadedSlashContext } from './slash/slashContext';
import type { SlashHint } from './slash/hints';

/** Runs a composer text that is a command; texts that cannot be one never load the commands. */
export async function run_composer_command(command: ComposerCommand): Promise<ComposerCommandResult | null> {
  if (!command.text.startsWith('/')) return null;
  const { run_composer_command: run } = await import('./slash/composerCommand');
  return run(command);
}

type Loaded = { key: string; context: LoadedSlashContext; hintsFor: typeof import('./slash/hints').slash_hints_for };

export type SlashComposerFacts = { text: string; isEditing: boolean; hasAttachment: boolean };

/**
 * The slash hints for the composer of the topic on screen. The topic's flags are asked once per
 * topic (a failure offers no hints); the role adds the /pay permission commands for owners and
 * admins.
 */
export function useTopicSlashHints(topic: { workspaceId: string; topicId: string } | null, role: string | null, composer: SlashComposerFacts): SlashHint[] {
  const key = topic ? `${topic.workspaceId}:${topic.topicId}` : '';
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  useEffect(() => {
    if (!topic) return;
    const controller = new AbortController();
    void import('./slash/slashContext')
      .then(async (module) => ({ key, context: await module.load_slash_context(topic, controller.signal), hintsFor: module.slash_hints_for }))
      .then(
        (next) => !controller.signal.aborted && setLoaded(next),
        () => undefined,
      );
    return () => controller.abort();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key names the topic
  }, [key]);
  const { text, isEditing, hasAttachment } = composer;
  return useMemo(() => {
    if (!loaded || loaded.key !== key || !text.trimStart().startsWith('/')) return [];
    const canManage = role === 'owner' || role === 'admin' || loaded.context.isPlatformIntegrationManager;
    return loaded.hintsFor({ text, isEditing, hasAttachment }, { ...loaded.context, canManagePaymentPermissions: canManage });
  }, [loaded, key, role, text, isEditing, hasAttachment]);
}
