import { forwardRef, useImperativeHandle, useLayoutEffect, useRef, type ClipboardEvent, type KeyboardEvent } from 'react';
import { holds_only_empty_break, insert_into, read_selection, read_text_from, remove_whole_shortcode, render_text_into, write_selection } from './composerText';

export type ComposerInputHandle = {
  /** Replaces the selection (or appends, when the caret is elsewhere) and puts the caret after it. */
  insert(piece: string): void;
  /** Sets the whole text with the caret at a given offset. */
  replace(text: string, caret: number): void;
  focus(options?: FocusOptions): void;
  hasFocus(): boolean;
  element(): HTMLDivElement | null;
};

type Props = {
  text: string;
  placeholder: string;
  isEditable: boolean;
  /** Returns true when it handled the key (a send, a hint move or pick). */
  onKeyDown(event: KeyboardEvent<HTMLDivElement>, insertNewline: () => void): void;
  onTextChange(text: string): void;
  onPaste(event: ClipboardEvent<HTMLDivElement>): void;
  breaksLine: boolean;
  hintListId: string | null;
};

/** The one rich text line: plain text with icon chips, growing to several lines. */
export const ComposerInput = forwardRef<ComposerInputHandle, Props>(function ComposerInput(props, ref) {
  const { text, placeholder, isEditable, onKeyDown, onTextChange, onPaste, breaksLine, hintListId } = props;
  const elementRef = useRef<HTMLDivElement>(null);
  const shownText = useRef<string | null>(null);
  // A key-down that inserted a line break keeps the before-input that may follow from adding another.
  const newlineGuard = useRef(false);

  const show = (next: string, caret: number | null) => {
    const element = elementRef.current;
    if (!element) return;
    render_text_into(element, next);
    shownText.current = next;
    if (caret !== null) write_selection(element, caret);
  };

  const change = (next: string, caret: number) => {
    show(next, caret);
    onTextChange(next);
  };

  const insert = (piece: string) => {
    const element = elementRef.current;
    if (!element) return;
    const current = read_text_from(element);
    const { text: next, caret } = insert_into(current, read_selection(element), piece);
    change(next, caret);
  };

  const insertNewline = () => {
    if (newlineGuard.current) return;
    newlineGuard.current = true;
    queueMicrotask(() => (newlineGuard.current = false));
    insert('\n');
  };

  useImperativeHandle(ref, () => ({
    insert,
    replace: (next, caret) => change(next, caret),
    focus: (options) => elementRef.current?.focus(options),
    hasFocus: () => !!elementRef.current && elementRef.current.ownerDocument.activeElement === elementRef.current,
    element: () => elementRef.current,
  }));

  useLayoutEffect(() => {
    const element = elementRef.current;
    if (!element || shownText.current === text || read_text_from(element) === text) {
      shownText.current = text;
      return;
    }
    const isFocused = element.ownerDocument.activeElement === element;
    show(text, isFocused ? text.length : null);
  }, [text]);

  const handleInput = () => {
    const element = elementRef.current;
    if (!element) return;
    const selection = read_selection(element);
    if (holds_only_empty_break(element)) element.replaceChildren();
    const next = read_text_from(element);
    show(next, null);
    if (selection) write_selection(element, Math.min(selection.start, next.length), Math.min(selection.end, next.length));
    onTextChange(next);
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const element = elementRef.current;
    if ((event.key === 'Backspace' || event.key === 'Delete') && element && !event.nativeEvent.isComposing) {
      const selection = read_selection(element);
      if (selection && selection.start === selection.end) {
        const removed = remove_whole_shortcode(read_text_from(element), selection.start, event.key);
        if (removed) {
          event.preventDefault();
          change(removed.text, removed.caret);
          return;
        }
      }
    }
    onKeyDown(event, insertNewline);
  };

  const handleBeforeInput = (event: InputEvent) => {
    if (event.inputType === 'insertLineBreak' || (breaksLine && event.inputType === 'insertParagraph')) {
      event.preventDefault();
      insertNewline();
    } else if (event.inputType === 'insertParagraph') {
      // Outside line-break mode Enter is the key handler's; the editor must not add a block.
      event.preventDefault();
    }
  };

  useLayoutEffect(() => {
    const element = elementRef.current;
    if (!element) return undefined;
    const listener = (event: Event) => handleBeforeInput(event as InputEvent);
    element.addEventListener('beforeinput', listener);
    return () => element.removeEventListener('beforeinput', listener);
  });

  return (
    <div
      ref={elementRef}
      className="chat-shell__composer-input"
      role="textbox"
      aria-multiline="true"
      aria-label={placeholder}
      data-placeholder={placeholder}
      spellCheck={false}
      contentEditable={isEditable}
      suppressContentEditableWarning
      aria-expanded={hintListId ? true : undefined}
      aria-autocomplete={hintListId ? 'list' : undefined}
      aria-controls={hintListId ?? undefined}
      onInput={handleInput}
      onKeyDown={handleKeyDown}
      onPaste={onPaste}
    />
  );
});
