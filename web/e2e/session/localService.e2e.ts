import { existsSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { startLocalService } from '../support/localService';

describe('startLocalService', () => {
  it('starts the service on a free port with its own data directory and removes it on stop', async () => {
    const service = await startLocalService({ testMode: true });
    try {
      const health = await (await fetch(`${service.origin}/health`)).json();
      expect(health).toMatchObject({ ok: true });
      const seeded = await service.control<{ users: { username: string; token: string }[] }>('/__test/seed', {
        users: [{ username: 'probe', email: 'probe@example.test', password: 'probe-password' }],
      });
      expect(seeded.users[0].username).toBe('probe');
      expect(existsSync(service.dataDir)).toBe(true);
    } finally {
      await service.stop();
    }
    expect(existsSync(service.dataDir)).toBe(false);
  });

  it('keeps the test controls closed without test mode', async () => {
    const service = await startLocalService();
    try {
      const res = await fetch(`${service.origin}/__test/reset`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: '{}',
      });
      expect(res.status).toBe(404);
    } finally {
      await service.stop();
    }
  });
});
