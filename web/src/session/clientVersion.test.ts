import { describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { APP_VERSION, client_version, client_version_display, client_version_wire } from './clientVersion';

describe('the version', () => {
  it('is the build settings\' one, which the host\'s configuration carries too', () => {
    expect(loadBuildSettings().version).toBe('4.2.18');
    expect(APP_VERSION).toBe(loadBuildSettings().version);
  });
});

describe('client version forms', () => {
  it.each([
    ['4.2.18', 'v4.2.18-alpha', '4.2.18'],
    ['4.2.18-beta.1', 'v4.2.18-beta.1', '4.2.18-beta.1'],
    ['5.0.0-rc', 'v5.0.0-rc', '5.0.0-rc'],
  ])('%s is shown as %s and sent as %s', (version, display, wire) => {
    expect(client_version_display(version)).toBe(display);
    expect(client_version_wire(client_version_display(version))).toBe(wire);
  });

  it('sends today’s version', () => {
    expect(client_version).toBe('4.2.18');
  });
});
