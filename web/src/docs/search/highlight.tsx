// Search hits as the service marks them: the text is split at "<mark>" and "</mark>" (any letter
// case) and only those become highlights; every other character is text, escaped by React. An
// unclosed mark runs to the end.
import type { ReactNode } from 'react';

export type HighlightPart = { text: string; hit: boolean };

export function highlight_parts(marked: string): HighlightPart[] {
  const parts: HighlightPart[] = [];
  let hit = false;
  for (const piece of marked.split(/(<\/?mark>)/i)) {
    const lower = piece.toLowerCase();
    if (lower === '<mark>') hit = true;
    else if (lower === '</mark>') hit = false;
    else if (piece !== '') parts.push({ text: piece, hit });
  }
  return parts;
}

export function render_search_highlight(marked: string): ReactNode {
  return highlight_parts(marked).map((part, index) =>
    part.hit ? (
      <span key={index} className="doc-fts-hit">
        {part.text}
      </span>
    ) : (
      part.text
    ),
  );
}
