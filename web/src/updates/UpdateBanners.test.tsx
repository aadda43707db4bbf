// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AndroidUpdateProvider } from './AndroidUpdateProvider';
import { DesktopUpdateProvider } from './DesktopUpdateProvider';
import type { DesktopUpdate, DesktopUpdateEvent, DesktopUpdatePort } from './desktopUpdates';
import { UpdateBanners } from './UpdateBanners';

afterEach(() => {
  cleanup();
  sessionStorage.clear();
});

const no_android = {
  fetch_manifest: async () => null,
  can_request_package_installs: async () => false,
  install_apk: async () => undefined,
  open_unknown_sources_settings: async () => undefined,
  now: () => Date.now(),
};

function render_with(update: DesktopUpdate | null) {
  const port: DesktopUpdatePort = { check: async () => update, restart: vi.fn(async () => undefined), now: () => Date.now(), warn: () => undefined };
  return render(
    <DesktopUpdateProvider port={port} enabled>
      <AndroidUpdateProvider port={no_android} enabled>
        <UpdateBanners />
      </AndroidUpdateProvider>
    </DesktopUpdateProvider>,
  );
}

describe('update banners', () => {
  it('no update shows nothing', async () => {
    const { container } = render_with(null);
    await act(async () => undefined);
    expect(container.innerHTML).toBe('');
  });

  it('shows the offer with notes as text, then the progress line while installing', async () => {
    let emit: (e: DesktopUpdateEvent) => void = () => undefined;
    const update: DesktopUpdate = {
      version: '4.3.0',
      body: '<img src=x onerror="window.hacked=1">\nвторая строка',
      date: '',
      currentVersion: '4.2.18',
      close: async () => undefined,
      download_and_install: (listener) => {
        emit = listener;
        return new Promise(() => undefined);
      },
    };
    render_with(update);
    const banner = await screen.findByRole('alert');
    expect(banner.className).toBe('banner banner--desktop-update');
    expect(banner.querySelector('.banner--desktop-update__text')!.textContent).toContain(
      'Обновись прямо сейчас. Доступна версия 4.3.0 — без неё ты не получишь последние исправления и защиту.',
    );
    expect(banner.querySelector('img')).toBeNull();
    expect(banner.querySelector('.banner--desktop-update__notes')!.textContent).toBe(update.body);
    fireEvent.click(screen.getByText('Обновить сейчас'));
    act(() => emit({ event: 'Started', data: { contentLength: 200 } }));
    expect(banner.querySelector('.banner--desktop-update__progress')!.textContent).toBe('Загрузка…');
    act(() => emit({ event: 'Progress', data: { chunkLength: 50 } }));
    expect(banner.querySelector('.banner--desktop-update__progress')!.textContent).toBe('Загрузка… 25%');
    expect(screen.getByText('Устанавливается…')).toHaveProperty('disabled', true);
    expect(screen.getByText('Позже')).toHaveProperty('disabled', true);
  });

  it('the hooks name their provider when used outside it', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<UpdateBanners />)).toThrow('useDesktopUpdate must be used within DesktopUpdateProvider');
  });
});
