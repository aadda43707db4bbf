// Form input for pages the tests drive through `page.evaluate`: these functions run inside the
// page, so they may use only the page's globals.

/** Types into a React-controlled input the way a keyboard would: through the native setter. */
export function fill(name: string, value: string) {
  const input = document.querySelector<HTMLInputElement>(`input[name="${name}"]`);
  if (!input) return false;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  setter.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
}

export function click_button(label: string) {
  const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === label);
  button?.click();
  return Boolean(button);
}

/** As `fill`, for an input found by a CSS selector. */
export function fill_selected(selector: string, value: string) {
  const input = document.querySelector<HTMLInputElement>(selector);
  if (!input) return false;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  setter.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
}
