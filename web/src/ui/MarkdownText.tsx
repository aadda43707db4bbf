// Markdown written by people (comments on cards) or by the assistant: GitHub-flavoured, raw HTML
// shown as text, links only to absolute http(s) addresses (opened apart from the app unless the
// caller says otherwise, with no referrer) and pictures only from them. Styled by the screen that
// shows it; it has no style sheet, so the markdown parser stays out of every chunk that does not
// draw it.
import { memo, type MouseEventHandler, type ReactNode } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';

export function is_web_address(text: unknown): text is string {
  if (typeof text !== 'string') return false;
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:';
  } catch {
    return false;
  }
}

type WebLinkProps = {
  href: unknown;
  children?: ReactNode;
  target?: '_self' | '_blank';
  className?: string;
  onClick?: MouseEventHandler<HTMLAnchorElement>;
};

/** A link to a web address; any other target is shown as its text. */
export function WebLink({ href, children, target = '_blank', className, onClick }: WebLinkProps) {
  if (!is_web_address(href)) return <span>{children}</span>;
  return (
    <a className={className} href={href} target={target} rel="noopener noreferrer" onClick={onClick}>
      {children}
    </a>
  );
}

/** A picture from a web address, lazily and without a referrer; nothing for any other source. */
export function WebImage({ src, alt, className }: { src: unknown; alt?: string; className?: string }) {
  if (!is_web_address(src)) return null;
  return <img className={className} src={src} alt={alt ?? ''} loading="lazy" decoding="async" referrerPolicy="no-referrer" />;
}

const COMPONENTS: Components = {
  a: ({ href, children }) => <WebLink href={href}>{children}</WebLink>,
  img: ({ src, alt }) => <WebImage src={src} alt={alt} />,
};

const PLUGINS = [remarkGfm];

/**
 * Markdown nests by quote and list markers at the start of a line, and by indentation; a text of
 * thousands of them would nest the drawn tree as deep and overflow the stack. A text nested
 * deeper than this is shown as it was written instead. Lines inside a fenced code block are
 * drawn as written anyway, so deeply indented code keeps its markdown around it.
 */
const MAX_NESTING = 12;
const LEADING_MARKERS = /^(?:[ \t]*(?:>|[-*+](?=[ \t])|\d{1,9}[.)](?=[ \t])))+/;
const FENCE = /^[ \t]{0,3}(?:```|~~~)/;

export function is_nested_too_deep(text: string): boolean {
  let isInFence = false;
  return text.split('\n').some((line) => {
    if (FENCE.test(line)) isInFence = !isInFence;
    if (isInFence) return false;
    const markers = LEADING_MARKERS.exec(line)?.[0] ?? '';
    const count = (markers.match(/>|[-*+]|\d{1,9}[.)]/g) ?? []).length;
    const indent = /^[ \t]*/.exec(line)?.[0].length ?? 0;
    return count > MAX_NESTING || indent > MAX_NESTING * 4;
  });
}

type Props = {
  text: string;
  className?: string;
  /**
   * Drawn in place of the defaults. A link or picture given here must draw through WebLink and
   * WebImage, which hold the address rule.
   */
  components?: Components;
};

function MarkdownTextOf({ text, className, components }: Props) {
  return (
    <div className={className ? `markdown-text ${className}` : 'markdown-text'} dir="auto">
      {is_nested_too_deep(text) ? (
        <p className="markdown-text__plain">{text}</p>
      ) : (
        <Markdown remarkPlugins={PLUGINS} components={components ? { ...COMPONENTS, ...components } : COMPONENTS}>
          {text}
        </Markdown>
      )}
    </div>
  );
}

export const MarkdownText = memo(MarkdownTextOf);
