// The page's title: one line (breaks become blanks, at most 512 characters), growing in height as
// it wraps. Enter, or the down arrow at its end, goes on to the first block.
import { useLayoutEffect, useState, type ClipboardEvent, type KeyboardEvent, type RefObject } from 'react';
import { MAX_TITLE_CHARS, page_title_text } from './titleText';

type Props = {
  inputRef: RefObject<HTMLTextAreaElement>;
  initial: string;
  readOnly: boolean;
  autoFocus: boolean;
  onChange(title: string): void;
  onLeaveDown(): void;
};

export function TitleField({ inputRef, initial, readOnly, autoFocus, onChange, onLeaveDown }: Props) {
  const [value, setValue] = useState(() => page_title_text(initial));

  useLayoutEffect(() => {
    const input = inputRef.current;
    if (!input) return;
    input.style.height = 'auto';
    input.style.height = `${input.scrollHeight}px`;
  }, [inputRef, value]);

  useLayoutEffect(() => {
    const input = inputRef.current;
    if (!autoFocus || !input) return;
    input.focus();
    input.setSelectionRange(input.value.length, input.value.length);
  }, [autoFocus, inputRef]);

  const change = (raw: string) => {
    const next = page_title_text(raw);
    setValue(next);
    onChange(next);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const input = event.currentTarget;
    const plainEnter = event.key === 'Enter' && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey;
    const downAtEnd = event.key === 'ArrowDown' && input.selectionStart === input.value.length;
    if (!plainEnter && !downAtEnd) return;
    event.preventDefault();
    onLeaveDown();
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    event.preventDefault();
    const input = event.currentTarget;
    const pasted = event.clipboardData.getData('text/plain');
    const next = input.value.slice(0, input.selectionStart) + pasted + input.value.slice(input.selectionEnd);
    const caret = Math.min(input.selectionStart + pasted.length, MAX_TITLE_CHARS);
    change(next);
    requestAnimationFrame(() => input.setSelectionRange(caret, caret));
  };

  return (
    <textarea
      ref={inputRef}
      className="doc-editor__title"
      aria-label="Название страницы"
      placeholder="Без названия"
      rows={1}
      value={value}
      readOnly={readOnly}
      spellCheck={false}
      onChange={(event) => change(event.target.value)}
      onKeyDown={onKeyDown}
      onPaste={onPaste}
    />
  );
}
