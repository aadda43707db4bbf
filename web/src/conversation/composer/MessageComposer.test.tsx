// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ComposerActions, ComposerSettings, ComposerState } from './composerTypes';
import { MessageComposer } from './MessageComposer';

beforeEach(() => {
  window.matchMedia = ((query: string) => ({ matches: false, media: query, addEventListener() {}, removeEventListener() {} })) as unknown as typeof window.matchMedia;
  URL.createObjectURL = vi.fn(() => 'blob:preview');
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function Harness(props: { initial?: Partial<ComposerState>; settings?: Partial<ComposerSettings>; actions: Partial<ComposerActions> }) {
  const [state, setState] = useState<ComposerState>({
    text: '',
    replyTo: null,
    replyAuthorLabel: '',
    edit: null,
    attachmentDraft: null,
    upload: null,
    ...props.initial,
  });
  const actions: ComposerActions = {
    onTextChange: (text) => setState((s) => ({ ...s, text })),
    onSend: vi.fn(),
    onEditMessage: vi.fn(async () => true),
    isMessageLoaded: () => true,
    onClearEdit: () => setState((s) => ({ ...s, edit: null, text: '' })),
    onCancelReply: vi.fn(),
    onPickImages: vi.fn(),
    onPickFile: vi.fn(),
    onRemoveImage: vi.fn(),
    onError: vi.fn(),
    ...props.actions,
  };
  const settings: ComposerSettings = { conversationKey: 'c1', supportsAttachments: true, isInputDisabled: false, isNarrow: false, canRecordVoice: false, ...props.settings };
  return <MessageComposer state={state} settings={settings} actions={actions} />;
}

const input = () => screen.getByRole('textbox');

function type(text: string) {
  const element = input();
  element.textContent = text;
  fireEvent.input(element);
}

describe('message_composer', () => {
  it('sends on Enter and breaks the line on Shift+Enter', () => {
    const onSend = vi.fn();
    render(<Harness actions={{ onSend }} />);
    type('hello');
    fireEvent.keyDown(input(), { key: 'Enter', shiftKey: true });
    expect(onSend).not.toHaveBeenCalled();
    expect(input().querySelectorAll('br').length).toBeGreaterThan(0);
    fireEvent.keyDown(input(), { key: 'Enter' });
    expect(onSend).toHaveBeenCalledTimes(1);
  });

  it('does not send an empty text', () => {
    const onSend = vi.fn();
    render(<Harness actions={{ onSend }} />);
    type('   ');
    fireEvent.keyDown(input(), { key: 'Enter' });
    expect(onSend).not.toHaveBeenCalled();
    expect((screen.getByLabelText('Отправить') as HTMLButtonElement).disabled).toBe(true);
  });

  it('closes an edit to the same text without a request', async () => {
    const onEditMessage = vi.fn(async () => true);
    const edit = { messageId: 'm1', from_id: 'me', previewText: 'old', originalText: 'old' };
    render(<Harness initial={{ edit, text: 'old' }} actions={{ onEditMessage }} />);
    expect(screen.getByText('✎ Редактирование')).toBeTruthy();
    await act(async () => fireEvent.keyDown(input(), { key: 'Enter' }));
    expect(onEditMessage).not.toHaveBeenCalled();
    expect(screen.queryByText('✎ Редактирование')).toBeNull();
  });

  it('reports a failed edit on the error line and keeps the draft', async () => {
    const onError = vi.fn();
    const edit = { messageId: 'm1', from_id: 'me', previewText: 'old', originalText: 'old' };
    render(<Harness initial={{ edit, text: 'new' }} actions={{ onEditMessage: vi.fn(async () => false), onError }} />);
    await act(async () => fireEvent.keyDown(input(), { key: 'Enter' }));
    expect(onError).toHaveBeenCalledWith('Не удалось отправить правку сообщения');
    expect(screen.getByText('✎ Редактирование')).toBeTruthy();
  });

  it('holds a second text in an AI-bot chat for 2 s and shows the hourglass', async () => {
    vi.useFakeTimers();
    const onSend = vi.fn();
    const ai = { isStreamBusy: false, isCreditsExhausted: false, isPremiumOn: false, onTogglePremium: vi.fn(), onSent: vi.fn() };
    render(<Harness actions={{ onSend }} settings={{ ai }} />);
    type('one');
    await act(async () => fireEvent.keyDown(input(), { key: 'Enter' }));
    type('two');
    await act(async () => fireEvent.keyDown(input(), { key: 'Enter' }));
    expect(onSend).toHaveBeenCalledTimes(1);
    expect(screen.getByLabelText('Подождите перед следующей отправкой')).toBeTruthy();
    act(() => vi.advanceTimersByTime(2000));
    await act(async () => fireEvent.keyDown(input(), { key: 'Enter' }));
    expect(onSend).toHaveBeenCalledTimes(2);
  });

  it('disables the photo item once 10 photos are in the draft', () => {
    const items = Array.from({ length: 10 }, (_, i) => ({ kind: 'image' as const, bytes: new Uint8Array(), mime: 'image/png', width: 1, height: 1, previewUrl: `blob:${i}` }));
    render(<Harness initial={{ attachmentDraft: { kind: 'images', items } }} actions={{}} />);
    fireEvent.click(screen.getByLabelText('Прикрепить'));
    const photo = screen.getByText('Фото (10/10)') as HTMLButtonElement;
    expect(photo.disabled).toBe(true);
    expect(photo.title).toBe('Максимум 10 фото в одном сообщении');
  });

  it('opens the photo preview for one dropped picture; its send only adds it to the draft', () => {
    const onPickImages = vi.fn();
    const onSend = vi.fn();
    const { container } = render(<Harness actions={{ onPickImages, onSend }} />);
    const picture = new File([new Uint8Array([1])], 'a.png', { type: 'image/png' });
    fireEvent.drop(container.firstElementChild!, { dataTransfer: { types: ['Files'], files: [picture] } });
    fireEvent.click(screen.getByText('Отправить'));
    expect(onPickImages).toHaveBeenCalledWith([picture]);
    expect(onSend).not.toHaveBeenCalled();
  });

  it('routes two dropped pictures straight into the draft and drops empty files', () => {
    const onPickImages = vi.fn();
    const { container } = render(<Harness actions={{ onPickImages }} />);
    const files = [new File([new Uint8Array([1])], 'a.png', { type: 'image/png' }), new File([new Uint8Array([1])], 'b.JPG'), new File([], 'c.png')];
    fireEvent.drop(container.firstElementChild!, { dataTransfer: { types: ['Files'], files } });
    expect(onPickImages).toHaveBeenCalledWith(files.slice(0, 2));
  });

  it('picks the active slash hint with Enter instead of sending', () => {
    const onSend = vi.fn();
    const slashHints = [
      { id: 'pay', template: '/pay 100 Оплата', description: 'Оплата' },
      { id: 'check', template: '/check', description: 'Чек' },
    ];
    render(<Harness actions={{ onSend }} settings={{ slashHints }} />);
    type('/');
    fireEvent.keyDown(input(), { key: 'ArrowDown' });
    fireEvent.keyDown(input(), { key: 'Enter' });
    expect(onSend).not.toHaveBeenCalled();
    expect(input().textContent).toBe('/check');
  });

  it('offers mentions after "@" and completes the name', () => {
    const mentionMembers = [{ user_id: 'u1', username: 'anna', role: 'owner' }];
    render(<Harness actions={{}} settings={{ mentionMembers }} />);
    type('hi @an');
    expect(screen.getByRole('listbox', { name: 'Участники пространства' })).toBeTruthy();
    fireEvent.keyDown(input(), { key: 'Tab' });
    expect(input().textContent).toBe('hi @anna ');
  });
});
