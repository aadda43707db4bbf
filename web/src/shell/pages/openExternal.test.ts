// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { create_fake_host, type FakeHost } from '../../host';
import { open_external_url } from './openExternal';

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
