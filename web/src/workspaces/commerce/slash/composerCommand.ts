// The slash commands as the send path meets them: the conversation on screen tells where the
// command runs, the service and the clipboard do the work.
import type { ComposerCommand, ComposerCommandResult } from '../../../messaging';
import { allow_payments, create_fiscal_receipt, create_payment, deny_payments, list_modules, list_payment_permissions, switch_module } from '../api/paymentsApi';
import { copy_text } from '../cards/copyText';
import { run_slash_command, type CommandCalls, type CommandPlace } from './runSlashCommand';

const SERVICE_CALLS: CommandCalls = {
  createPayment: create_payment,
  createReceipt: create_fiscal_receipt,
  listPermissions: list_payment_permissions,
  allow: allow_payments,
  deny: deny_payments,
  listModules: list_modules,
  switchModule: switch_module,
  copy: copy_text,
};

export async function run_composer_command(command: ComposerCommand): Promise<ComposerCommandResult | null> {
  const ref = command.conversation;
  const place: CommandPlace = ref.kind === 'workspace-topic' ? { kind: 'topic', workspaceId: ref.workspaceId, topicId: ref.topicId } : { kind: 'other' };
  const outcome = await run_slash_command({ text: command.text, place, hasAttachment: command.hasAttachment, hasUser: command.hasUser }, SERVICE_CALLS);
  return outcome.kind === 'not-command' ? null : outcome;
}
