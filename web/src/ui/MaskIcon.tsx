import type { CSSProperties } from 'react';

type Props = {
  /** The file name under /emoji/ without ".svg"; ignored when `maskUrl` is given. */
  name?: string;
  maskUrl?: string;
  size?: number | string;
  className?: string;
  style?: CSSProperties;
};

/** An icon painted in the current text colour through an SVG mask, so it follows the theme. */
export function MaskIcon({ name, maskUrl, size = 16, className, style }: Props) {
  const url = `url("${maskUrl ?? `/emoji/${name ?? ''}.svg`}")`;
  const box = typeof size === 'number' ? `${size}px` : size;
  return (
    <span
      aria-hidden="true"
      className={className ? `mask-icon ${className}` : 'mask-icon'}
      style={{
        display: 'block',
        width: box,
        height: box,
        flexShrink: 0,
        backgroundColor: 'currentColor',
        maskImage: url,
        maskRepeat: 'no-repeat',
        maskPosition: 'center',
        maskSize: 'contain',
        WebkitMaskImage: url,
        WebkitMaskRepeat: 'no-repeat',
        WebkitMaskPosition: 'center',
        WebkitMaskSize: 'contain',
        ...style,
      }}
    />
  );
}


