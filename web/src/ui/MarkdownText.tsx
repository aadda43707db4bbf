// Markdown written by people (comments on cards): GitHub-flavoured, raw HTML shown as text, links
// only to absolute http(s) addresses (opened apart from the app, with no referrer) and pictures
// only from them. Styled by the screen that shows it; it has no style sheet, so the markdown
// parser stays out of every chunk that does not draw it.
import { memo } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';

function is_web_address(text: unknown): text is string {
  if (typeof text !== 'string') return false;
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:';
  } catch {
    return false;
  }
}

const COMPONENTS: Components = {
  a: ({ href, children }) =>
    is_web_address(href) ? (
      <a href={href} target="_blank" rel="noopener noreferrer">
        {children}
      </a>
    ) : (
      <span>{children}</span>
    ),
  img: ({ src, alt }) => (is_web_address(src) ? <img src={src} alt={alt ?? ''} loading="lazy" decoding="async" referrerPolicy="no-referrer" /> : null),
};

const PLUGINS = [remarkGfm];

/**
 * Markdown nests by quote and list markers at the start of a line, and by indentation; a text of
 * thousands of them would nest the drawn tree as deep and overflow the stack. A text nested
 * deeper than this is shown as it was written instead.
 */
const MAX_NESTING = 12;
const LEADING_MARKERS = /^(?:[ \t]*(?:>|[-*+](?=[ \t])|\d{1,9}[.)](?=[ \t])))+/;

export function is_nested_too_deep(text: string): boolean {
  return text.split('\n').some((line) => {
    const markers = LEADING_MARKERS.exec(line)?.[0] ?? '';
    const count = (markers.match(/>|[-*+]|\d{1,9}[.)]/g) ?? []).length;
    const indent = /^[ \t]*/.exec(line)?.[0].length ?? 0;
    return count > MAX_NESTING || indent > MAX_NESTING * 4;
  });
}

function MarkdownTextOf({ text, className }: { text: string; className?: string }) {
  return (
    <div className={className ? `markdown-text ${className}` : 'markdown-text'} dir="auto">
      {is_nested_too_deep(text) ? (
        <p className="markdown-text__plain">{text}</p>
      ) : (
        <Markdown remarkPlugins={PLUGINS} components={COMPONENTS}>
          {text}
        </Markdown>
      )}
    </div>
  );
}

export const MarkdownText = memo(MarkdownTextOf);
