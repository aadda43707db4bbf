// The toolbar's colour menu: text colours and background colours, each part only where the
// schema has that style, shown only while the selection holds text.
import { useBlockNoteEditor, useEditorState } from '@blocknote/react';
import { useState } from 'react';
import { DOC_COLOURS, DOC_COLOUR_NAMES, type DocColour } from './docColours';
import type { DocEditor } from './docSchema';

type StyleName = 'textColor' | 'backgroundColor';

function swatch_style(style: StyleName, colour: DocColour) {
  if (colour === 'default') return undefined;
  return style === 'textColor' ? { color: `var(--doc-hl-${colour}-text)` } : { background: `var(--doc-hl-${colour}-bg)` };
}

export function ColourMenu() {
  const editor = useBlockNoteEditor() as unknown as DocEditor;
  const [isOpen, setOpen] = useState(false);
  const state = useEditorState({
    editor,
    selector: ({ editor: current }) => {
      const blocks = current.getSelection()?.blocks ?? [current.getTextCursorPosition().block];
      const hasText = blocks.some((block) => Array.isArray(block.content));
      const styles = current.getActiveStyles() as Partial<Record<StyleName, string>>;
      return { hasText, text: styles.textColor ?? 'default', background: styles.backgroundColor ?? 'default' };
    },
  });
  const schemaStyles = editor.schema.styleSchema as Record<string, unknown>;
  const parts = (['textColor', 'backgroundColor'] as const).filter((style) => style in schemaStyles);
  if (!state?.hasText || parts.length === 0) return null;

  const apply = (style: StyleName, colour: DocColour) => {
    editor.focus();
    if (colour === 'default') editor.removeStyles({ [style]: '' } as never);
    else editor.addStyles({ [style]: colour } as never);
    setOpen(false);
  };

  return (
    <div className="doc-colour-menu">
      <button
        type="button"
        className="doc-colour-menu__button"
        aria-label="Цвет"
        title="Цвет"
        aria-expanded={isOpen}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => setOpen((open) => !open)}
      >
        <span className="doc-colour-menu__glyph" style={{ ...swatch_style('textColor', state.text as DocColour), ...swatch_style('backgroundColor', state.background as DocColour) }}>
          A
        </span>
      </button>
      {isOpen ? (
        <div className="doc-colour-menu__panel" role="menu">
          {parts.map((style) => (
            <div key={style} className="doc-colour-menu__section">
              <div className="doc-colour-menu__title">{style === 'textColor' ? 'Текст' : 'Фон'}</div>
              {DOC_COLOURS.map((colour) => {
                const active = (style === 'textColor' ? state.text : state.background) === colour;
                return (
                  <button
                    key={colour}
                    type="button"
                    role="menuitemradio"
                    aria-checked={active}
                    className="doc-colour-menu__item"
                    onMouseDown={(event) => event.preventDefault()}
                    onClick={() => apply(style, colour)}
                  >
                    <span className="doc-colour-menu__swatch" style={swatch_style(style, colour)}>
                      A
                    </span>
                    {DOC_COLOUR_NAMES[colour]}
                  </button>
                );
              })}
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}
