// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ChatProvider, useChatDispatch, type ChatAction } from '../../messaging';
import { SessionResetProvider } from '../../shell';
import { ChatBanners } from './ChatBanners';

// A new error line plays a sound; the test page has no audio output.
beforeEach(() => void vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('chat banners', () => {
  it('show the error and decryption lines, each closed with "×"', () => {
    let dispatch: ((action: ChatAction) => void) | null = null;
    function Grab() {
      dispatch = useChatDispatch();
      return null;
    }
    render(
      <SessionResetProvider>
        <ChatProvider>
          <Grab />
          <ChatBanners />
        </ChatProvider>
      </SessionResetProvider>,
    );
    expect(document.querySelector('.banner')).toBeNull();
    act(() => dispatch!({ type: 'set-error', error: 'Не удалось отправить <b>x</b>' }));
    act(() => dispatch!({ type: 'set-decrypt-error', error: 'Не удалось открыть 2 сообщения' }));
    expect(screen.getByRole('alert').textContent).toContain('Не удалось отправить <b>x</b>');
    expect(document.querySelector('.banner--error b')).toBeNull();
    expect(document.querySelector('.banner.banner--decrypt')!.textContent).toContain('Не удалось открыть 2 сообщения');

    fireEvent.click(document.querySelector('.banner--error .banner__close')!);
    expect(document.querySelector('.banner--error')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Закрыть' }));
    expect(document.querySelector('.banner')).toBeNull();
  });
});
