import { useEffect, useRef, useState } from 'react';
import { claim_glitch_reveal, glitch_frame, GLITCH_MAX_AGE_MS, GLITCH_STEP_MS, GLITCH_STEPS, settle_step } from './glitchReveal';
import { prefers_reduced_motion } from './reducedMotion';

/** The text to show while the reveal runs, or null once it has settled (or never ran). */
export function useGlitchReveal(messageId: string, text: string, createdAt: number, isEligible: boolean): string | null {
  const [frame, setFrame] = useState<string | null>(null);
  // The reveal runs once, for the text it started with.
  const textRef = useRef(text);
  textRef.current = text;
  useEffect(() => {
    const text = textRef.current;
    if (!isEligible || !text || Date.now() - createdAt > GLITCH_MAX_AGE_MS || prefers_reduced_motion()) return undefined;
    if (!claim_glitch_reveal(messageId)) return undefined;
    const settled = new Set<number>();
    let step = 0;
    setFrame(glitch_frame(text, settled));
    const timer = window.setInterval(() => {
      settle_step(text, settled, GLITCH_STEPS - step);
      step += 1;
      if (step >= GLITCH_STEPS) {
        window.clearInterval(timer);
        setFrame(null);
      } else {
        setFrame(glitch_frame(text, settled));
      }
    }, GLITCH_STEP_MS);
    return () => {
      window.clearInterval(timer);
      setFrame(null);
    };
  }, [messageId, isEligible, createdAt]);
  return frame;
}
