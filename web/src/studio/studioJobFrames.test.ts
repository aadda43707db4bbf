import { describe, expect, it } from 'vitest';
import type { ServerFrameType } from '../realtime';
import { studio_job_frame_handlers, type StudioJobPatch } from './studioJobFrames';

function harness(known: string[] = []) {
  const upserts: StudioJobPatch[] = [];
  const patches: Array<[string, Record<string, unknown>]> = [];
  let reloads = 0;
  const handlers = studio_job_frame_handlers({
    upsert: (job) => upserts.push(job),
    patch: (id, patch) => patches.push([id, patch]),
    hasJob: (id) => known.includes(id),
    reloadJobs: () => {
      reloads += 1;
    },
    now: () => 1_000,
  });
  const run = (type: ServerFrameType, payload: Record<string, unknown>) =>
    (handlers as Record<string, (payload: unknown, frame: unknown) => unknown>)[type](payload, {});
  return { upserts, patches, run, reloads: () => reloads };
}

describe('studio job frames', () => {
  it.each([
    ['upscale', 'upscale'],
    ['bg_remove', 'bg_remove'],
    ['remix', 'generate'],
    [undefined, 'generate'],
  ])('stores job_type %s as %s', (given, stored) => {
    const { upserts, run } = harness();
    run('studio.job.queued', { job_id: 'j', job_type: given, created_at: 0, preset_id: '' });
    expect(upserts[0]).toMatchObject({
      id: 'j',
      status: 'queued',
      job_type: stored,
      tier: 'nano',
      aspect_ratio: '1:1',
      preset_id: null,
      created_at: '1970-01-01T00:00:00.000Z',
    });
  });

  it('reloads the job list when a finished job is unknown', () => {
    const known = harness(['j']);
    known.run('studio.job.failed', { job_id: 'j' });
    expect(known.reloads()).toBe(0);
    expect(known.patches[0]).toMatchObject(['j', { status: 'failed', error_message: 'Ошибка' }]);
    const unknown = harness();
    unknown.run('studio.job.cancelled', { job_id: 'j' });
    expect(unknown.reloads()).toBe(1);
  });
});
