// Clocks for what the reader sees: when a row is first painted, and how long each frame takes
// while the list scrolls back.

/** Resolves just after the frame that first paints an element matching `selector`, in ms after `since`. */
export function painted(selector: string, since: number): Promise<number> {
  return new Promise((resolve) => {
    const check = () => {
      // A rAF callback runs before its frame's paint: the element found here is painted in this
      // frame, and a message posted now is handled once that paint is done.
      if (!document.querySelector(selector)) return void requestAnimationFrame(check);
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now() - since);
      channel.port2.postMessage(null);
    };
    requestAnimationFrame(check);
  });
}

export type ScrollRun = { frames: number[]; rowsShown: number };

/**
 * Scrolls `list` (a reversed column: 0 at the newest end, negative going back) by `step` pixels
 * every frame until `isDone`, and returns each frame's length. Where the list has no older rows
 * on screen yet, the scroll waits at the top as a reader's would, and those frames count too.
 */
export function scroll_back(list: HTMLElement, step: number, isDone: () => boolean, countRows: () => number, maxFrames = 20_000): Promise<ScrollRun> {
  return new Promise((resolve) => {
    const frames: number[] = [];
    let last = -1;
    const tick = (at: number) => {
      if (last >= 0) frames.push(at - last);
      last = at;
      if (isDone() || frames.length >= maxFrames) return resolve({ frames, rowsShown: countRows() });
      list.scrollTop -= step;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}
