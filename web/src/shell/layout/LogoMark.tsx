import type { CSSProperties } from 'react';

// The brand mark drawn as one stroke in the current text colour, so it takes the theme's colour
// and stays crisp at any size (the stroke does not scale with the view box).
const WORDMARK_PATH = 'M2 3H24L2 26H24M54 3H34V26H54M34 14.5H50M62 3L74 26L86 3';
const SYMBOL_PATH = 'M53 4L100 28V76L53 100L6 76V28ZM32 36H74L32 70H74';

type Props = {
  variant?: 'wordmark' | 'symbol';
  className?: string;
  style?: CSSProperties;
  strokeWidth?: number;
  title?: string;
};

export function LogoMark({ variant = 'wordmark', className, style, strokeWidth, title }: Props) {
  const isSymbol = variant === 'symbol';
  return (
    <svg
      className={className}
      style={style}
      viewBox={isSymbol ? '0 0 106 104' : '0 0 90 29'}
      role="img"
      aria-label={title || 'ZEV'}
      xmlns="http://www.w3.org/2000/svg"
    >
      {title ? <title>{title}</title> : null}
      <path
        d={isSymbol ? SYMBOL_PATH : WORDMARK_PATH}
        fill="none"
        stroke="currentColor"
        strokeWidth={strokeWidth ?? (isSymbol ? 4 : 1)}
        strokeLinejoin="round"
        vectorEffect="non-scaling-stroke"
      />
    </svg>
  );
}

export { LogoMark as logo_mark };
