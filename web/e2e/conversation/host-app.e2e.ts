// Two new people on the app's whole road, one inside the real desktop host under Xvfb and the
// other in Debian's Chromium with a fake microphone, both against the local service on the build's
// fixed origins (the API, and the storage over TLS that the host pins). The steps are the same
// ones the two-browser road takes.
//
// Binds the API and storage ports: run under the host end-to-end lock.
import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { useBrowser } from '../support/browser';
import { devCertificate } from '../support/devCertificate';
import { host_binary, launchHost, type HostHandle } from '../support/host';
import type { LocalService } from '../support/localService';
import { walk_main_road, type Road } from '../support/mainRoad';
import { chromium_driver, host_driver } from '../support/pageDriver';
import { startAppService } from '../support/webApp';

const settings = loadBuildSettings();
const apiOrigin = new URL(settings.api_origin);
const storage = new URL(settings.storage_origin);
const canRun = existsSync(host_binary()) && devCertificate() !== null && storage.protocol === 'https:';

const chromium = useBrowser({ args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required'] });
let service: LocalService;
let host: HostHandle;
let road: Road;

beforeAll(async () => {
  if (!canRun) return;
  service = await startAppService({ testMode: true, port: Number(apiOrigin.port), tlsPort: Number(storage.port) });
  host = await launchHost();
  const context = await chromium.context({ viewport: { width: 1200, height: 800 } });
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('[chromium] page error:', error.message));
  await page.goto(`${service.origin}/`);
  road = {
    service,
    anna: host_driver(host.page, 'host'),
    boris: chromium_driver(page, 'chromium'),
    people: {
      anna: { username: 'road_anna', email: 'road.anna@example.test', password: 'road-anna-1' },
      boris: { username: 'road_boris', email: 'road.boris@example.test', password: 'road-boris-1' },
    },
  };
}, 120_000);
afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

describe.skipIf(!canRun)('two people, one in the desktop host and one in Chromium', () => {
  walk_main_road(() => road);
});
