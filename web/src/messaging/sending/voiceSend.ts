// A recorded voice message: uploaded where the conversation keeps its blobs, then sent as a
// voice envelope. Only topics carry the composer's reply target.
import { make_voice_envelope } from '../envelope';
import type { MessagingEnv } from '../messagingEnv';
import { clear_reply, composer_reply_target } from './composerDraft';
import { may_compose_to } from './composerSend';
import { destination_of, voice_ref } from './destinations';
import { send_direct } from './directSend';
import { SEND_NOTICE } from './notices';
import { is_stored } from './sendResult';
import { send_topic_body, VOICE_STYLE } from './topicSend';
import { fits_size, upload_step } from './uploadStep';
import { send_vault_note } from './vaultSend';

const VOICE_UPLOAD_LABEL = 'Загружаем голосовое...';

export async function send_voice_message(env: MessagingEnv, bytes: Uint8Array, mime: string, durationMs: number, waveform: number[]): Promise<void> {
  const state = env.getState();
  const dest = destination_of(state.selectedConversation);
  if (!dest || !may_compose_to(env, dest)) return;
  if (!fits_size(env, bytes, SEND_NOTICE.voiceTooLarge)) return;
  const reply = dest.kind === 'topic' ? composer_reply_target(state) : null;
  const blobId = await upload_step(env, dest, bytes, mime, dest.kind === 'topic' ? {} : { start: VOICE_UPLOAD_LABEL });
  if (blobId === null) return;
  const envelope = make_voice_envelope(voice_ref(dest, blobId, mime, durationMs, waveform));
  if (dest.kind === 'topic') {
    const result = await send_topic_body(env, dest.workspaceId, dest.topicId, envelope, reply, VOICE_STYLE);
    if (is_stored(result)) clear_reply(env);
    return;
  }
  if (dest.kind === 'vault') await send_vault_note(env, dest.vaultId, envelope);
  else await send_direct(env, dest.peerId, envelope);
}
