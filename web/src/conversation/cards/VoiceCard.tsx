import { memo, useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { MaskIcon } from '../../ui';
import { clock_label } from '../display/timeLabels';
import { card_waveform } from '../voice/waveform';
import type { AttachmentScope, CardRef } from './attachmentTransfer';
import { useAttachmentBytes } from './useAttachmentBytes';
import { useObjectUrls } from './useObjectUrls';
import './AttachmentCards.css';

type Props = { attachment: CardRef; scope: AttachmentScope };

const BOX_WIDTH = 159;
const BOX_HEIGHT = 32;

/** The type the audio element plays: the reference's audio type without parameters, else WebM. */
export function playback_type(mime: string | null | undefined): string {
  const type = (mime ?? '').split(';')[0].trim().toLowerCase();
  return type.startsWith('audio/') ? type : 'audio/webm';
}

function VoiceCard({ attachment, scope }: Props) {
  const resetKey = attachment.blob_id;
  const bytes = useAttachmentBytes('voice', attachment, scope, resetKey);
  const { cached } = bytes;
  const makeUrl = useObjectUrls(resetKey);
  const bars = useMemo(() => card_waveform((attachment as { waveform?: unknown[] }).waveform), [attachment]);
  const durationMs = Number((attachment as { duration_ms?: unknown }).duration_ms) || 0;
  const audioRef = useRef<HTMLAudioElement | null>(null);
  const [source, setSource] = useState<string | null>(null);
  const [isPlaying, setPlaying] = useState(false);
  const [progress, setProgress] = useState(0);
  const [elapsedMs, setElapsedMs] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [isLoading, setLoading] = useState(false);

  useEffect(() => {
    setSource(null);
    setPlaying(false);
    setProgress(0);
    setError(null);
    let isCurrent = true;
    const audio = audioRef.current;
    void cached().then((hit) => {
      if (hit && isCurrent) setSource(makeUrl(hit.bytes, playback_type(attachment.mime)));
    });
    return () => {
      isCurrent = false;
      audio?.pause();
    };
  }, [resetKey, cached, makeUrl, attachment.mime]);

  useEffect(() => {
    if (!isPlaying) return undefined;
    let frame = 0;
    const follow = () => {
      const audio = audioRef.current;
      if (audio && audio.duration > 0 && Number.isFinite(audio.duration)) setProgress(audio.currentTime / audio.duration);
      if (audio) setElapsedMs(audio.currentTime * 1000);
      frame = requestAnimationFrame(follow);
    };
    frame = requestAnimationFrame(follow);
    return () => cancelAnimationFrame(frame);
  }, [isPlaying]);

  const resolveSource = async (): Promise<string> => {
    if (source) return source;
    const signed = await bytes.signedUrl();
    if (signed) return signed;
    const loaded = await bytes.load();
    return makeUrl(loaded.bytes, playback_type(attachment.mime));
  };

  const handlePlay = async () => {
    const audio = audioRef.current;
    if (!audio) return;
    if (isPlaying) {
      audio.pause();
      return;
    }
    setError(null);
    let url: string;
    try {
      setLoading(true);
      url = await resolveSource();
    } catch {
      setError('не удалось загрузить');
      return;
    } finally {
      setLoading(false);
    }
    if (url !== source) setSource(url);
    if (audio.src !== url) audio.src = url;
    try {
      await audio.play();
    } catch {
      setError('не удалось воспроизвести');
    }
  };

  const handleSeek = (event: MouseEvent<SVGSVGElement>) => {
    const audio = audioRef.current;
    const rect = event.currentTarget.getBoundingClientRect();
    if (!audio || !rect.width || !Number.isFinite(audio.duration)) return;
    const fraction = Math.min(1, Math.max(0, (event.clientX - rect.left) / rect.width));
    audio.currentTime = fraction * audio.duration;
    setProgress(fraction);
  };

  const playedBars = Math.floor(progress * bars.length);
  return (
    <div className="voice-card">
      <button type="button" className="voice-card__play" aria-label={isPlaying ? 'Пауза' : 'Воспроизвести'} aria-busy={isLoading} onClick={handlePlay}>
        <MaskIcon maskUrl={isPlaying ? '/emoji/pause.svg' : '/emoji/play.svg'} size={18} />
      </button>
      <svg className="voice-card__wave" viewBox={`0 0 ${BOX_WIDTH} ${BOX_HEIGHT}`} preserveAspectRatio="none" onClick={handleSeek} aria-hidden="true">
        {bars.map((value, i) => {
          const height = Math.max(3, Math.round(value * 28));
          return (
            <rect
              key={i}
              className={i < playedBars ? 'voice-card__bar voice-card__bar--played' : 'voice-card__bar'}
              x={4 * i}
              y={(BOX_HEIGHT - height) / 2}
              width={3}
              height={height}
              rx={1}
            />
          );
        })}
      </svg>
      <span className="voice-card__time">{clock_label(isPlaying ? elapsedMs : durationMs)}</span>
      {error && <span className="voice-card__error">{error}</span>}
      <audio
        ref={audioRef}
        preload="none"
        onPlay={() => setPlaying(true)}
        onPause={() => setPlaying(false)}
        onEnded={() => {
          setPlaying(false);
          setProgress(0);
          setElapsedMs(0);
        }}
      />
    </div>
  );
}

export const voice_card = memo(VoiceCard);
export { voice_card as VoiceCard };
