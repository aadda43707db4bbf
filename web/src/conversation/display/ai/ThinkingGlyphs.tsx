import { useEffect, useState } from 'react';
import { prefers_reduced_motion } from './reducedMotion';

const SIGNS = Array.from(
  '◈◇◆◊⬡⬢⬣◯◉◍◌◐◑◒◓ℵℶℷ∮∯∰∇∂∃∄∅∈∉⊕⊗⊙⊚⊛⌬⌭⌮⌖⌘⌥⍉⍟⎔⟁⟠⟡⟢⟣⤳⤴⤵⇋⇌⇏⇶☌☍☊☋♆♇⚸⚷⚶⚵ᚠᚢᚦᚨᚱᚲᚷᚹᚺᚾᛁᛃᛇᛈᛉᛊᛏᛒᛖᛗᛚᛜᛞᛟ',
);

type Cell = { sign: string; isBlinking: boolean; isFlipped: boolean; isInverted: boolean };

const pick = () => SIGNS[Math.floor(Math.random() * SIGNS.length)];
const between = (low: number, high: number) => low + Math.random() * (high - low);

function fresh_cell(): Cell {
  return { sign: pick(), isBlinking: false, isFlipped: Math.random() < 0.13, isInverted: false };
}

/** The "thinking" line of an AI reply that has no text yet: signs that change, blink and flip. */
export function ThinkingGlyphs({ isThinkingTier }: { isThinkingTier: boolean }) {
  const count = isThinkingTier ? 16 : 13;
  const [cells, setCells] = useState<Cell[]>(() => Array.from({ length: count }, fresh_cell));
  useEffect(() => {
    if (prefers_reduced_motion()) return undefined;
    const timers = new Set<number>();
    const later = (ms: number, run: () => void) => {
      const id = window.setTimeout(() => {
        timers.delete(id);
        run();
      }, ms);
      timers.add(id);
    };
    const patch = (index: number, change: Partial<Cell>) =>
      setCells((current) => current.map((cell, i) => (i === index ? { ...cell, ...change } : cell)));
    const [low, high] = isThinkingTier ? [700, 1400] : [480, 970];
    const inversion = isThinkingTier ? 0.06 : 0.03;
    const tick = (index: number) => {
      patch(index, { sign: pick(), isFlipped: Math.random() < 0.13 });
      if (Math.random() < 0.23) {
        patch(index, { isBlinking: true });
        later(90, () => patch(index, { isBlinking: false }));
      }
      if (Math.random() < inversion) {
        patch(index, { isInverted: true });
        later(between(120, 320), () => patch(index, { isInverted: false }));
      }
      later(between(low, high), () => tick(index));
    };
    setCells(Array.from({ length: count }, fresh_cell));
    for (let i = 0; i < count; i += 1) later(between(low, high), () => tick(i));
    return () => timers.forEach((id) => window.clearTimeout(id));
  }, [count, isThinkingTier]);
  return (
    <span className="cgi bubble__thinking" role="status" aria-label="думаю">
      {cells.map((cell, i) => (
        <span
          key={i}
          aria-hidden="true"
          className={['cgi__cell', cell.isBlinking && 'cgi__cell--blink', cell.isFlipped && 'cgi__cell--flipped', cell.isInverted && 'cgi__cell--inverted']
            .filter(Boolean)
            .join(' ')}
        >
          {cell.sign}
        </span>
      ))}
    </span>
  );
}
