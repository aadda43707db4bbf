// One way to drive the app's page, whether it runs in Debian's Chromium (playwright-core) or in the
// desktop host (its DevTools endpoint), so a road of steps is written once and walked in both.
// Clicks, key presses and held buttons are real input events at the element's centre in both; the
// page functions run inside the page and take one JSON argument.
import type { Page } from 'playwright-core';
import type { HostPage } from './host';

export type PageFunction<A, R> = (arg: A) => R;

export type PageDriver = {
  /** Who this is, for messages. */
  name: string;
  evaluate<A, R>(fn: PageFunction<A, R>, arg: A): Promise<Awaited<R>>;
  /** Polls `fn` in the page until it returns a truthy value, which it resolves with. */
  waitFor<A, R>(fn: PageFunction<A, R>, arg: A, what: string, timeoutMs?: number): Promise<NonNullable<Awaited<R>>>;
  mouse(action: 'move' | 'down' | 'up', x: number, y: number): Promise<void>;
  insertText(text: string): Promise<void>;
  pressEnter(): Promise<void>;
  /** Hands files from disk to a file input, as a picker would. */
  setFiles(selector: string, paths: string[]): Promise<void>;
  reload(): Promise<void>;
};

export type Target = { selector: string; text?: string };

/**
 * Where a click reaches the first matching element: its centre, or else the centre of its part
 * that a scrolling parent leaves showing; not covered and inside the window (a menu still placed
 * off screen waits). Scrolls it into view; null while there is no such point.
 */
export function target_centre(target: Target): { x: number; y: number } | null {
  const reaches = (element: Element, x: number, y: number) => {
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return false;
    const hit = document.elementFromPoint(x, y);
    return hit !== null && (element === hit || element.contains(hit));
  };
  for (const element of document.querySelectorAll<HTMLElement>(target.selector)) {
    if (target.text !== undefined && !(element.textContent ?? '').includes(target.text)) continue;
    if (element.getBoundingClientRect().width === 0) continue;
    element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const box = element.getBoundingClientRect();
    const centre = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    if (reaches(element, centre.x, centre.y)) return centre;
    let [left, top, right, bottom] = [box.left, box.top, box.right, box.bottom];
    for (let parent = element.parentElement; parent; parent = parent.parentElement) {
      if (getComputedStyle(parent).overflow === 'visible') continue;
      const clip = parent.getBoundingClientRect();
      [left, top, right, bottom] = [Math.max(left, clip.left), Math.max(top, clip.top), Math.min(right, clip.right), Math.min(bottom, clip.bottom)];
    }
    const shown = { x: (left + right) / 2, y: (top + bottom) / 2 };
    if (right - left >= 1 && bottom - top >= 1 && reaches(element, shown.x, shown.y)) return shown;
  }
  return null;
}

function describe_target(target: Target): string {
  return target.text === undefined ? target.selector : `${target.selector} with "${target.text}"`;
}

/** Waits until the target can be clicked at a place that holds still (nothing above it still moving), then clicks there. */
async function steady_point(driver: PageDriver, target: Target, verb: string, timeoutMs: number): Promise<{ x: number; y: number }> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const at = await driver.waitFor(target_centre, target, `${driver.name}: ${describe_target(target)} to ${verb}`, Math.max(deadline - Date.now(), 1));
    const again = await driver.evaluate(target_centre, target);
    if (again && again.x === at.x && again.y === at.y) return at;
    if (Date.now() > deadline) throw new Error(`${driver.name}: ${describe_target(target)} keeps moving`);
  }
}

export async function click(driver: PageDriver, target: Target, timeoutMs = 20_000): Promise<void> {
  const at = await steady_point(driver, target, 'click', timeoutMs);
  await driver.mouse('move', at.x, at.y);
  await driver.mouse('down', at.x, at.y);
  await driver.mouse('up', at.x, at.y);
}

/** Presses the target and keeps it pressed until `whilePressed` resolves. */
export async function hold(driver: PageDriver, target: Target, whilePressed: () => Promise<void>): Promise<void> {
  const at = await steady_point(driver, target, 'press', 20_000);
  await driver.mouse('move', at.x, at.y);
  await driver.mouse('down', at.x, at.y);
  try {
    await whilePressed();
  } finally {
    await driver.mouse('up', at.x, at.y);
  }
}

/** Whether the target is in the page now (text: its text content contains it). */
export function has_target(target: Target): boolean {
  return [...document.querySelectorAll(target.selector)].some((element) => target.text === undefined || (element.textContent ?? '').includes(target.text));
}

export async function wait_shown(driver: PageDriver, target: Target, timeoutMs = 20_000): Promise<void> {
  await driver.waitFor(has_target, target, `${driver.name}: ${describe_target(target)}`, timeoutMs);
}

export async function wait_gone(driver: PageDriver, target: Target, timeoutMs = 20_000): Promise<void> {
  await driver.waitFor((t: Target) => ![...document.querySelectorAll(t.selector)].some((e) => t.text === undefined || (e.textContent ?? '').includes(t.text)), target, `${driver.name}: no ${describe_target(target)}`, timeoutMs);
}

/** Puts a value into a React-controlled input the way typing does: through the native setter. */
export async function fill(driver: PageDriver, selector: string, value: string): Promise<void> {
  await wait_shown(driver, { selector });
  const filled = await driver.evaluate(
    ([at, text]) => {
      const input = document.querySelector<HTMLInputElement>(at);
      if (!input) return false;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, text);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      return true;
    },
    [selector, value],
  );
  if (!filled) throw new Error(`${driver.name}: no ${selector} to fill`);
}

export function chromium_driver(page: Page, name: string): PageDriver {
  return {
    name,
    evaluate: (fn, arg) => page.evaluate(fn as (arg: unknown) => unknown, arg) as never,
    waitFor: async (fn, arg, what, timeoutMs = 20_000) => {
      try {
        const handle = await page.waitForFunction(fn as (arg: unknown) => unknown, arg, { timeout: timeoutMs });
        return (await handle.jsonValue()) as never;
      } catch (error) {
        throw new Error(`timed out waiting for ${what}`, { cause: error });
      }
    },
    mouse: async (action, x, y) => {
      if (action === 'move') return page.mouse.move(x, y);
      if (action === 'up') return page.mouse.up();
      // A person presses in the window in front; a page left behind another one for minutes has
      // its timers slowed to one a minute, which a held recording button would wait on.
      await page.bringToFront();
      await page.mouse.down();
    },
    insertText: (text) => page.keyboard.insertText(text),
    pressEnter: () => page.keyboard.press('Enter'),
    setFiles: (selector, paths) => page.locator(selector).setInputFiles(paths),
    reload: async () => {
      await page.reload();
    },
  };
}

export function host_driver(page: HostPage, name: string): PageDriver {
  const mouse_event = { move: 'mouseMoved', down: 'mousePressed', up: 'mouseReleased' } as const;
  return {
    name,
    evaluate: (fn, arg) => page.evaluate(fn as (arg: unknown) => unknown, arg) as never,
    waitFor: async (fn, arg, what, timeoutMs = 20_000) => {
      try {
        return (await page.waitFor(fn as (arg: unknown) => unknown, { args: [arg], timeoutMs })) as never;
      } catch (error) {
        throw new Error(`timed out waiting for ${what}`, { cause: error });
      }
    },
    mouse: async (action, x, y) => {
      await page.send('Input.dispatchMouseEvent', {
        type: mouse_event[action],
        x,
        y,
        button: action === 'move' ? 'none' : 'left',
        buttons: action === 'down' ? 1 : 0,
        clickCount: action === 'move' ? 0 : 1,
      });
    },
    insertText: async (text) => {
      await page.send('Input.insertText', { text });
    },
    pressEnter: async () => {
      const key = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };
      await page.send('Input.dispatchKeyEvent', { type: 'keyDown', text: '\r', unmodifiedText: '\r', ...key });
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
    },
    setFiles: async (selector, paths) => {
      const { root } = await page.send<{ root: { nodeId: number } }>('DOM.getDocument', { depth: 0 });
      const { nodeId } = await page.send<{ nodeId: number }>('DOM.querySelector', { nodeId: root.nodeId, selector });
      if (!nodeId) throw new Error(`${name}: no ${selector} to hand files to`);
      await page.send('DOM.setFileInputFiles', { nodeId, files: paths });
    },
    reload: async () => {
      // The old document answers until the new one replaces it: mark it, and wait for one without the mark.
      await page.evaluate(() => ((window as unknown as { __replaced?: boolean }).__replaced = true));
      await page.send('Page.reload', { ignoreCache: false });
      await page.waitFor(() => document.readyState === 'complete' && !(window as unknown as { __replaced?: boolean }).__replaced, { timeoutMs: 30_000 });
    },
  };
}
