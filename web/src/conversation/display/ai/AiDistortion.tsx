import { useEffect, useRef } from 'react';
import { prefers_reduced_motion } from './reducedMotion';

/** The moving displacement filter of a streaming AI reply; the bubble points its content at `id`. */
export function AiDistortion({ id, isThinkingTier }: { id: string; isThinkingTier: boolean }) {
  const turbulence = useRef<SVGFETurbulenceElement>(null);
  const displacement = useRef<SVGFEDisplacementMapElement>(null);
  const baseScale = isThinkingTier ? 7.1 : 5.75;
  const breathing = isThinkingTier ? 2.15 : 1.35;
  const seed = isThinkingTier ? 13 : 7;
  useEffect(() => {
    if (prefers_reduced_motion()) return undefined;
    let handle = 0;
    let frame = 0;
    const run = (time: number) => {
      displacement.current?.setAttribute('scale', String(baseScale + Math.sin(time / 600) * breathing));
      frame += 1;
      if (frame % 24 === 0) turbulence.current?.setAttribute('seed', String(seed + ((frame / 24) % 50)));
      handle = requestAnimationFrame(run);
    };
    handle = requestAnimationFrame(run);
    return () => cancelAnimationFrame(handle);
  }, [baseScale, breathing, seed]);
  return (
    <svg className="bubble__distortion-defs" aria-hidden="true" focusable="false">
      <filter id={id}>
        <feTurbulence ref={turbulence} type="fractalNoise" baseFrequency="0.0085 0.0120" numOctaves={2} seed={seed} />
        <feDisplacementMap ref={displacement} in="SourceGraphic" scale={baseScale} />
      </filter>
    </svg>
  );
}
