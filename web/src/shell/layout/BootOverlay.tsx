import { useEffect, useMemo, useRef, useState } from 'react';
import type { BootItem, BootOverlayMode, BootPhase } from '../boot/bootState';
import { LogoMark } from './LogoMark';
import {
  METER_STEP_MS,
  METER_STEPS,
  overlay_view,
  STUCK_AFTER_MS,
} from './bootOverlayModel';

type Props = {
  items: BootItem[];
  ready: boolean;
  error: string;
  phase: BootPhase;
  mode: BootOverlayMode;
  deploying: boolean;
  desktopHostName: string;
  onForceEnter: () => void;
  onResetSession: () => void;
  /** The meter filled: the shell moves the phase to "completed". */
  onMeterComplete: () => void;
};

/** Fills the deploy meter one slash every 55 ms while the phase is "deploying". */
function useDeployMeter(isDeploying: boolean, onComplete: () => void): number {
  const [filled, setFilled] = useState(0);
  const onCompleteRef = useRef(onComplete);
  onCompleteRef.current = onComplete;
  useEffect(() => {
    setFilled(0);
    if (!isDeploying) return;
    let count = 0;
    const timer = setInterval(() => {
      count += 1;
      setFilled(count);
      if (count >= METER_STEPS) {
        clearInterval(timer);
        onCompleteRef.current();
      }
    }, METER_STEP_MS);
    return () => clearInterval(timer);
  }, [isDeploying]);
  return filled;
}

/** The way out of a start that hangs: shown after 5 s without readiness, at once on an error. */
function useStuckActions(isReady: boolean, hasError: boolean): boolean {
  const [isStuck, setStuck] = useState(false);
  useEffect(() => {
    setStuck(false);
    if (isReady) return;
    const timer = setTimeout(() => setStuck(true), STUCK_AFTER_MS);
    return () => clearTimeout(timer);
  }, [isReady]);
  return hasError || (isStuck && !isReady);
}

export function BootOverlay(props: Props) {
  const { items, ready, error, phase, mode, deploying, desktopHostName } = props;
  const view = useMemo(
    () => overlay_view({ items, ready, error, phase, mode, deploying, desktopHostName }),
    [items, ready, error, phase, mode, deploying, desktopHostName],
  );
  const filled = useDeployMeter(phase.phase === 'deploying', props.onMeterComplete);
  const showStuck = useStuckActions(ready, view.errorLine !== null);

  const screenClass = ['boot-screen', mode !== 'full' ? `boot-screen--${mode}` : ''].filter(Boolean).join(' ');

  return (
    <div className={screenClass} data-testid="boot-overlay">
      <div className="boot-screen__panel">
        <div className="boot-screen__scanlines" aria-hidden="true" />
        <span className="boot-screen__corner boot-screen__corner--tl" aria-hidden="true">┌</span>
        <span className="boot-screen__corner boot-screen__corner--tr" aria-hidden="true">┐</span>
        <span className="boot-screen__corner boot-screen__corner--bl" aria-hidden="true">└</span>
        <span className="boot-screen__corner boot-screen__corner--br" aria-hidden="true">┘</span>
        <div className="boot-screen__header">
          <span className="boot-screen__brand">
            <LogoMark className="boot-screen__logo" strokeWidth={1} />
            {' // '}
            {view.title}
          </span>
          <span className={view.shownReady ? 'boot-screen__state boot-screen__state--ready' : 'boot-screen__state'}>
            {view.statusText}
          </span>
        </div>
        <div className="boot-screen__lines">
          {view.rows.map((row) => (
            <div
              key={row.id}
              className={`boot-line boot-line--${row.state}${row.isPhaseRow ? ' boot-line--pwa-update' : ''}`}
              data-row={row.id}
            >
              <span className="boot-line__marker">{row.marker}</span>
              <span className="boot-line__label">{row.label}</span>
              <span className="boot-line__detail">
                {row.detail === null ? (
                  <span className="boot-line__meter" aria-label={`${filled}/${METER_STEPS}`}>
                    {Array.from({ length: METER_STEPS }, (_, i) => (
                      <span key={i} className={i < filled ? 'boot-line__tick boot-line__tick--filled' : 'boot-line__tick'}>
                        /
                      </span>
                    ))}
                  </span>
                ) : (
                  row.detail
                )}
              </span>
            </div>
          ))}
          <div className={view.errorLine !== null ? 'boot-line boot-line--cursor boot-line--error' : 'boot-line boot-line--cursor'}>
            <span className="boot-line__marker">&gt;</span>
            <span className="boot-line__label">{view.cursorText}</span>
            <span className="boot-line__cursor" aria-hidden="true" />
          </div>
        </div>
        {showStuck ? (
          <div className="boot-screen__actions">
            <button type="button" className="boot-screen__action" onClick={props.onForceEnter}>
              попробовать войти
            </button>
            <button type="button" className="boot-screen__action" onClick={props.onResetSession}>
              сбросить сессию
            </button>
          </div>
        ) : null}
      </div>
    </div>
  );
}

export { BootOverlay as boot_overlay };
