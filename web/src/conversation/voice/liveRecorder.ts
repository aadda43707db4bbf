import { live_recorder_deps } from './liveRecorderDeps';
import { create_voice_recorder, type RecorderCallbacks } from './voiceRecorder';

/** Loaded on the first press of the microphone button. */
export function create_live_voice_recorder(callbacks: RecorderCallbacks) {
  return create_voice_recorder(live_recorder_deps, callbacks);
}
