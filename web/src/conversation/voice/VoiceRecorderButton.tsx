import { useCallback, useEffect, useRef, useState, type PointerEvent } from 'react';
import { MaskIcon } from '../../ui';
import { clock_label } from '../display/timeLabels';
import type { RecorderSnapshot, VoiceRecorder, VoiceRecording } from './voiceRecorder';

const CANCEL_HINT_PX = 40;
const CANCEL_PX = 80;

type Props = {
  isDisabled: boolean;
  onRecorded(recording: VoiceRecording): void;
  onError(text: string): void;
};

type Gesture = { pointerId: number; startY: number; isDown: boolean; hasCancelled: boolean };

/** Hold to record, release to send, slide up to cancel. */
export function VoiceRecorderButton({ isDisabled, onRecorded, onError }: Props) {
  const [snapshot, setSnapshot] = useState<RecorderSnapshot>({ state: 'idle', elapsedMs: 0, level: 0 });
  const [isCancelArmed, setCancelArmed] = useState(false);
  const recorder = useRef<VoiceRecorder | null>(null);
  const gesture = useRef<Gesture | null>(null);
  const callbacks = useRef({ onRecorded, onError });
  callbacks.current = { onRecorded, onError };

  useEffect(
    () => () => {
      // Leaving the screen never sends a half-made recording.
      recorder.current?.cancel();
    },
    [],
  );

  const ensureRecorder = useCallback(async (): Promise<VoiceRecorder> => {
    if (recorder.current) return recorder.current;
    const { create_live_voice_recorder } = await import('./liveRecorder');
    recorder.current ??= create_live_voice_recorder({
      on_change: setSnapshot,
      on_result: (recording) => callbacks.current.onRecorded(recording),
      on_error: (text) => callbacks.current.onError(text),
    });
    return recorder.current;
  }, []);

  const handlePointerDown = async (event: PointerEvent<HTMLButtonElement>) => {
    if (!event.isPrimary || isDisabled || snapshot.state !== 'idle') return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const current: Gesture = { pointerId: event.pointerId, startY: event.clientY, isDown: true, hasCancelled: false };
    gesture.current = current;
    setCancelArmed(false);
    const engine = await ensureRecorder();
    if (gesture.current !== current || !current.isDown || current.hasCancelled) return;
    await engine.start();
    // Released while the microphone permission was pending: the release still counts.
    if (!current.isDown) {
      if (current.hasCancelled) engine.cancel();
      else engine.stop();
    }
  };

  const handlePointerMove = (event: PointerEvent<HTMLButtonElement>) => {
    const current = gesture.current;
    if (!current || current.pointerId !== event.pointerId || current.hasCancelled || snapshot.state !== 'recording') return;
    const up = current.startY - event.clientY;
    if (up > CANCEL_PX) {
      current.hasCancelled = true;
      setCancelArmed(false);
      recorder.current?.cancel();
    } else {
      setCancelArmed(up > CANCEL_HINT_PX);
    }
  };

  const finishGesture = (event: PointerEvent<HTMLButtonElement>, isCancelled: boolean) => {
    const current = gesture.current;
    if (!current || current.pointerId !== event.pointerId) return;
    current.isDown = false;
    if (isCancelled) current.hasCancelled = true;
    setCancelArmed(false);
    const engine = recorder.current;
    if (!engine || engine.state !== 'recording') return;
    if (current.hasCancelled) engine.cancel();
    else engine.stop();
  };

  const isRecording = snapshot.state === 'recording';
  const className = ['voice-recorder__btn', isRecording && 'is-recording', snapshot.state === 'processing' && 'is-processing'].filter(Boolean).join(' ');
  return (
    <div className="voice-recorder">
      {isRecording && (
        <div className={isCancelArmed ? 'voice-recorder__hint voice-recorder__hint--cancel' : 'voice-recorder__hint'} aria-live="polite">
          {isCancelArmed ? '← отмена' : `${clock_label(snapshot.elapsedMs)} ↑ отмена`}
        </div>
      )}
      <button
        type="button"
        className={className}
        disabled={isDisabled || snapshot.state === 'processing'}
        aria-label={isRecording ? 'Остановить запись' : 'Записать голосовое'}
        title={isRecording ? 'Отпустите для отправки' : 'Зажмите для записи'}
        onPointerDown={handlePointerDown}
        onPointerMove={handlePointerMove}
        onPointerUp={(event) => finishGesture(event, false)}
        onPointerCancel={(event) => finishGesture(event, true)}
        onContextMenu={(event) => event.preventDefault()}
      >
        <MaskIcon maskUrl="/emoji/mic.svg" size={20} />
      </button>
    </div>
  );
}
