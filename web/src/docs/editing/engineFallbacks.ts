// BlockNote draws the placeholder of an empty block with a :has() rule, which the desktop host's
// engine (Chromium 102) drops. Where :has() is missing, the same texts are drawn from the
// attribute BlockNote sets on the empty block under the caret.
const STYLE_ID = 'doc-editor-placeholder-fallback';

type Placeholders = Record<string, string | undefined>;

export function placeholder_rules(placeholders: Placeholders): string[] {
  const rule = (type: string | null, text: string) =>
    `.bn-container .bn-block-content${type ? `[data-content-type="${type}"]` : ''}[data-is-empty-and-focused]::after{content:${JSON.stringify(text)};pointer-events:none;font-style:italic;color:var(--bn-colors-side-menu);}`;
  const rules: string[] = [];
  if (placeholders.default) rules.push(rule(null, placeholders.default));
  for (const [type, text] of Object.entries(placeholders)) {
    if (type === 'default' || type === 'emptyDocument' || !text || !/^[A-Za-z]+$/.test(type)) continue;
    rules.push(rule(type, text));
  }
  return rules;
}

export function install_placeholder_fallback(placeholders: Placeholders): void {
  if (typeof document === 'undefined' || document.getElementById(STYLE_ID)) return;
  if (typeof CSS !== 'undefined' && CSS.supports?.('selector(:has(*))')) return;
  const style = document.createElement('style');
  style.id = STYLE_ID;
  style.textContent = placeholder_rules(placeholders).join('\n');
  document.head.appendChild(style);
}
