// The copying array methods (Chromium 110) that the block editor's copy and export call; the
// desktop host's engine is Chromium 102. Defined only where missing, with the standard meaning.
type Loose = { [name: string]: unknown };

function define(name: string, method: (this: unknown[], ...args: never[]) => unknown): void {
  if (typeof (Array.prototype as unknown as Loose)[name] === 'function') return;
  Object.defineProperty(Array.prototype, name, { value: method, writable: true, configurable: true });
}

define('toReversed', function (this: unknown[]) {
  return Array.from(this).reverse();
});

define('toSorted', function (this: unknown[], compare?: (a: unknown, b: unknown) => number) {
  return Array.from(this).sort(compare);
});

define('toSpliced', function (this: unknown[], start: number, deleteCount?: number, ...items: unknown[]) {
  const copy = Array.from(this);
  if (deleteCount === undefined) copy.splice(start);
  else copy.splice(start, deleteCount, ...items);
  return copy;
});

define('with', function (this: unknown[], index: number, value: unknown) {
  const copy = Array.from(this);
  const at = index < 0 ? copy.length + index : index;
  if (at < 0 || at >= copy.length) throw new RangeError('Invalid index');
  copy[at] = value;
  return copy;
});
