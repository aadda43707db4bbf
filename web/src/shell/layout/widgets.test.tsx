// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { initial_boot_items, type BootPhase } from '../boot/bootState';
import { BootOverlay } from './BootOverlay';
import { ConnectionOverlay, type ConnState } from './ConnectionOverlay';
import { LogoMark } from './LogoMark';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const overlayProps = {
  items: initial_boot_items(),
  ready: false,
  error: '',
  phase: { phase: 'desktop', detail: '' } as BootPhase,
  mode: 'full' as const,
  deploying: false,
  desktopHostName: 'Qt',
  onForceEnter: () => {},
  onResetSession: () => {},
  onMeterComplete: () => {},
};

describe('BootOverlay', () => {
  it('fills the deploy meter in 20 steps of 55 ms and then reports completion once', () => {
    const onMeterComplete = vi.fn();
    render(<BootOverlay {...overlayProps} mode="sw-update-only" deploying phase={{ phase: 'deploying', detail: '' }} onMeterComplete={onMeterComplete} />);
    act(() => vi.advanceTimersByTime(55 * 19));
    expect(document.querySelectorAll('.boot-line__tick--filled')).toHaveLength(19);
    expect(onMeterComplete).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(55));
    expect(document.querySelectorAll('.boot-line__tick--filled')).toHaveLength(20);
    act(() => vi.advanceTimersByTime(1000));
    expect(onMeterComplete).toHaveBeenCalledTimes(1);
  });

  it('offers the way out after 5 s without readiness, and at once on an error', () => {
    const { rerender } = render(<BootOverlay {...overlayProps} />);
    act(() => vi.advanceTimersByTime(4999));
    expect(screen.queryByText('попробовать войти')).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByText('попробовать войти')).toBeTruthy();
    rerender(<BootOverlay {...overlayProps} ready />);
    expect(screen.queryByText('сбросить сессию')).toBeNull();
    rerender(<BootOverlay {...overlayProps} error="Нет соединения с сервером" />);
    expect(screen.getByText('сбросить сессию')).toBeTruthy();
    expect(document.querySelector('.boot-line--cursor')?.textContent).toContain('Нет соединения с сервером');
  });

  it('calls the shell for force enter and session reset', () => {
    const onForceEnter = vi.fn();
    const onResetSession = vi.fn();
    render(<BootOverlay {...overlayProps} error="x" onForceEnter={onForceEnter} onResetSession={onResetSession} />);
    fireEvent.click(screen.getByText('попробовать войти'));
    fireEvent.click(screen.getByText('сбросить сессию'));
    expect(onForceEnter).toHaveBeenCalledTimes(1);
    expect(onResetSession).toHaveBeenCalledTimes(1);
  });
});

describe('ConnectionOverlay', () => {
  const show = (conn: ConnState, isEligible = true) => <ConnectionOverlay conn={conn} isEligible={isEligible} />;

  it('never shows for a drop of 1.7 s that comes back', () => {
    const { rerender } = render(show('closed'));
    act(() => vi.advanceTimersByTime(1700));
    rerender(show('open'));
    act(() => vi.advanceTimersByTime(5000));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('shows "Связь потеряна" after 1.8 s closed and "Подключение к релею…" after 3 s connecting', () => {
    const { rerender } = render(show('closed'));
    act(() => vi.advanceTimersByTime(1800));
    expect(screen.getByRole('status').textContent).toContain('Связь потеряна');
    rerender(show('connecting'));
    expect(screen.queryByRole('status')).toBeNull();
    act(() => vi.advanceTimersByTime(2999));
    expect(screen.queryByRole('status')).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole('status').textContent).toContain('Подключение к релею…');
  });

  it('stays hidden before the first socket login of the session', () => {
    render(show('closed', false));
    act(() => vi.advanceTimersByTime(10_000));
    expect(screen.queryByRole('status')).toBeNull();
  });
});

describe('LogoMark', () => {
  it('labels itself with the title or "ZEV" and adds a title element only when given one', () => {
    const { container, rerender } = render(<LogoMark />);
    const svg = container.querySelector('svg')!;
    expect(svg.getAttribute('aria-label')).toBe('ZEV');
    expect(svg.getAttribute('viewBox')).toBe('0 0 90 29');
    expect(container.querySelector('title')).toBeNull();
    rerender(<LogoMark variant="symbol" title="Домой" />);
    expect(container.querySelector('svg')!.getAttribute('viewBox')).toBe('0 0 106 104');
    expect(container.querySelector('path')!.getAttribute('stroke-width')).toBe('4');
    expect(container.querySelector('title')!.textContent).toBe('Домой');
  });
});
