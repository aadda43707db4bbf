// The small burst a card plays when it turns done: five sparks fly out for 900 ms.
import { useEffect, useRef, useState } from 'react';
import './CompletionBurst.css';

export const COMPLETION_BURST_MS = 900;
const SPARKS = [0, 1, 2, 3, 4];

/** True for 900 ms after `isDone` turned true while shown. */
export function useCompletionBurst(isDone: boolean): boolean {
  const [isBursting, setBursting] = useState(false);
  const wasDone = useRef(isDone);
  useEffect(() => {
    const turnedDone = isDone && !wasDone.current;
    wasDone.current = isDone;
    if (!turnedDone) return undefined;
    setBursting(true);
    const timer = setTimeout(() => setBursting(false), COMPLETION_BURST_MS);
    return () => clearTimeout(timer);
  }, [isDone]);
  return isBursting;
}

export function CompletionBurst() {
  return (
    <span className="completion-burst" aria-hidden="true">
      {SPARKS.map((spark) => (
        <span key={spark} className={`completion-burst__spark completion-burst__spark--${spark}`} />
      ))}
    </span>
  );
}
