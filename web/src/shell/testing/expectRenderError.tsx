import { render } from '@testing-library/react';
import { expect } from 'vitest';

/** Renders a component that calls `hook` outside its provider and expects the hook's own text. */
export function expect_render_error(hook: () => unknown, text: string): void {
  function Orphan() {
    hook();
    return null;
  }
  // React reports the render error through the console and the window; keep the run readable.
  const quiet = console.error;
  const swallow = (event: ErrorEvent) => event.preventDefault();
  console.error = () => {};
  window.addEventListener('error', swallow);
  try {
    expect(() => render(<Orphan />)).toThrow(text);
  } finally {
    console.error = quiet;
    window.removeEventListener('error', swallow);
  }
}
