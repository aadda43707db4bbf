import { memo, useEffect, useState } from 'react';
import './AvatarImage.css';

/** A picture's address and the one to try when it fails to load (the session's AvatarPick). */
export type AvatarSources = { primary: string | null; fallback: string | null };

type Props = { sources: AvatarSources | null | undefined; name: string; className?: string };

function initial_of(name: string): string {
  const first = Array.from(name.trim())[0];
  return first ? first.toUpperCase() : '?';
}

/** The primary picture, on error the fallback, then the initial; new sources start over. */
function AvatarImageOf({ sources, name, className }: Props) {
  const primary = sources?.primary ?? null;
  const fallback = sources?.fallback ?? null;
  const [attempt, setAttempt] = useState(0);
  useEffect(() => setAttempt(0), [primary, fallback]);
  const candidates = [primary, fallback].filter((url): url is string => !!url);
  const url = candidates[attempt];
  return (
    <span className={className ? `avatar-image ${className}` : 'avatar-image'}>
      {url ? <img src={url} alt="" loading="lazy" decoding="async" onError={() => setAttempt((n) => n + 1)} /> : initial_of(name)}
    </span>
  );
}

export const AvatarImage = memo(AvatarImageOf);
