// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { create_fake_host, type FakeHost } from '../../host';
import { open_external_url, open_own_link_through_host } from './openExternal';

let host: FakeHost | null = null;

afterEach(() => {
  host?.uninstall();
  host = null;
  vi.restoreAllMocks();
});

describe('open_external_url', () => {
  it("hands the address to the desktop host's opener and opens no tab", async () => {
    host = create_fake_host().on('plugin:opener|open_url', () => null).install();
    const tab = vi.spyOn(window, 'open').mockReturnValue(null);
    await open_external_url('https://zev.example/loading/update');
    expect(host.calls).toEqual([{ command: 'plugin:opener|open_url', args: { url: 'https://zev.example/loading/update' } }]);
    expect(tab).not.toHaveBeenCalled();
  });

  it("rejects with the host's text when the opener refuses", async () => {
    host = create_fake_host()
      .on('plugin:opener|open_url', () => {
        throw 'opener.open_url not allowed';
      })
      .install();
    await expect(open_external_url('file:///etc/passwd')).rejects.toThrow('opener.open_url not allowed');
  });

  it('opens a new tab without an opener reference outside the host', async () => {
    const tab = vi.spyOn(window, 'open').mockReturnValue(null);
    await open_external_url('https://zev.example/static/android/zev-latest.apk');
    expect(tab).toHaveBeenCalledWith('https://zev.example/static/android/zev-latest.apk', '_blank', 'noopener,noreferrer');
  });
});

describe('open_own_link_through_host', () => {
  const click = (href: string) => {
    const view = render(
      <a href={href} target="_blank" rel="noreferrer noopener" onClick={open_own_link_through_host}>
        link
      </a>,
    );
    const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 });
    fireEvent(view.getByText('link'), event);
    view.unmount();
    return event.defaultPrevented;
  };

  it('sends a link of our own origin to the host opener, which maps it to the public origin', async () => {
    host = create_fake_host().on('plugin:opener|open_url', () => null).install();
    expect(click('/terms')).toBe(true);
    await Promise.resolve();
    expect(host.calls).toEqual([{ command: 'plugin:opener|open_url', args: { url: `${window.location.origin}/terms` } }]);
  });

  it.each([
    ['another origin, left to the host listener', 'https://zev.example/terms', true],
    ['outside the desktop host', '/terms', false],
  ])('leaves a link alone: %s', (_name, href, inHost) => {
    if (inHost) host = create_fake_host().on('plugin:opener|open_url', () => null).install();
    expect(click(href)).toBe(false);
    expect(host?.calls ?? []).toEqual([]);
  });
});
