import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DocSaveResult } from '../model/docsApi';
import { PageSaver, SAVE_DELAY_MS, has_local_file, type PageSnapshot, type SaverDeps } from './pageSaver';

type Sent = { revision: number; title: string; content: unknown; snippet: string | undefined };

/** A service whose answers the test releases one at a time. */
function fake_service() {
  const sent: Sent[] = [];
  const answers: Array<(result: DocSaveResult | Error) => void> = [];
  const deps: SaverDeps = {
    save: (_page, revision, body) => {
      sent.push({ revision, title: body.title, content: body.content_json, snippet: 'last_edit_snippet' in body ? body.last_edit_snippet : undefined });
      return new Promise((resolve, reject) => answers.push((result) => (result instanceof Error ? reject(result) : resolve(result))));
    },
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
  const answer = async (result: DocSaveResult | Error) => {
    answers.shift()!(result);
    await vi.advanceTimersByTimeAsync(0);
  };
  return { sent, deps, answer };
}

let doc: PageSnapshot;
const read = () => doc;

beforeEach(() => {
  vi.useFakeTimers();
  doc = { content: [{ type: 'paragraph', content: [] }], title: 'T' };
});
afterEach(() => vi.useRealTimers());

describe('page autosave', () => {
  it('sends one save 400 ms after the last of two quick edits', async () => {
    const service = fake_service();
    const saver = new PageSaver('p', 3, 'T', read, service.deps);
    saver.schedule();
    await vi.advanceTimersByTimeAsync(300);
    doc = { ...doc, title: 'T2' };
    saver.schedule();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS - 1);
    expect(service.sent).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(service.sent).toEqual([{ revision: 3, title: 'T2', content: doc.content, snippet: undefined }]);
  });

  it('keeps one save in flight and sends what changed meanwhile with the revision it returned', async () => {
    const service = fake_service();
    const statuses: string[] = [];
    const saver = new PageSaver('p', 1, 'T', read, service.deps);
    saver.listen({ onStatus: (status) => statuses.push(status) });
    saver.add_summary('Добавлено: a');
    saver.schedule();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    doc = { ...doc, title: 'typed meanwhile' };
    saver.add_summary('Добавлено: b');
    saver.schedule();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS * 3);
    expect(service.sent).toHaveLength(1);
    await service.answer({ kind: 'saved', revision: 2 });
    expect(service.sent.map((s) => [s.revision, s.title, s.snippet])).toEqual([
      [1, 'T', 'Добавлено: a'],
      [2, 'typed meanwhile', 'Добавлено: b'],
    ]);
    await service.answer({ kind: 'saved', revision: 3 });
    expect(statuses.at(-1)).toBe('saved');
    await vi.advanceTimersByTimeAsync(2000);
    expect(statuses).toEqual(['saving', 'saved', 'idle']);
    expect(saver.currentRevision).toBe(3);
  });

  it('on a stale answer keeps the edits, tells the user once, and sends their summaries again next time', async () => {
    const service = fake_service();
    const stale = vi.fn();
    const saver = new PageSaver('p', 1, 'T', read, service.deps);
    saver.listen({ onStale: stale });
    saver.add_summary('Изменено: x');
    saver.schedule();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    await service.answer({ kind: 'stale' });
    expect(stale).toHaveBeenCalledTimes(1);
    expect(saver.currentStatus).toBe('idle');
    // Another writer's save arrives as page meta; the next save builds on it.
    saver.set_revision(5);
    saver.set_revision(4);
    saver.add_summary('Изменено: y');
    saver.schedule();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(service.sent[1]).toMatchObject({ revision: 5, snippet: 'Изменено: x · Изменено: y' });
  });

  it('on a failure tells the last saved title and keeps the summaries', async () => {
    const service = fake_service();
    const failed = vi.fn();
    const saver = new PageSaver('p', 1, 'Old', read, service.deps);
    saver.listen({ onFailed: failed });
    saver.add_summary('s1');
    doc = { ...doc, title: 'New' };
    saver.schedule();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    await service.answer(new Error('down'));
    expect(failed).toHaveBeenCalledWith('Old', expect.any(Error));
    saver.schedule();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(service.sent[1].snippet).toBe('s1');
  });

  it('holds the save while uploads run, and sends once after the last ends with the uploaded addresses', async () => {
    const service = fake_service();
    const saver = new PageSaver('p', 1, 'T', read, service.deps);
    saver.upload_started();
    doc = { ...doc, content: [{ type: 'image', props: { url: 'blob:http://x/1' } }] };
    saver.schedule();
    saver.upload_started();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS * 4);
    saver.upload_ended();
    expect(service.sent).toHaveLength(0);
    doc = { ...doc, content: [{ type: 'image', props: { url: '/api/docs/assets/a1' } }, { type: 'image', props: { url: '/api/docs/assets/a2' } }] };
    saver.upload_ended();
    expect(service.sent).toHaveLength(1);
    expect(JSON.stringify(service.sent[0].content)).not.toContain('blob:');
    expect(saver.currentStatus).toBe('saving');
  });

  it('a document still pointing at a local file waits for the next change', async () => {
    const service = fake_service();
    const saver = new PageSaver('p', 1, 'T', read, service.deps);
    doc = { ...doc, content: [{ type: 'image', props: { url: 'blob:http://x/1' } }] };
    saver.schedule();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(service.sent).toHaveLength(0);
    expect(saver.busy).toBe(true);
    doc = { ...doc, content: [] };
    saver.schedule();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(service.sent).toHaveLength(1);
  });

  it('sends a pending save at once when the editor lets go, with its last document', async () => {
    const service = fake_service();
    const saver = new PageSaver('p', 1, 'T', read, service.deps);
    doc = { ...doc, title: 'typed just before leaving' };
    saver.schedule();
    await vi.advanceTimersByTimeAsync(100);
    saver.detach({ ...doc });
    doc = { content: [], title: 'another page' };
    expect(service.sent.map((s) => s.title)).toEqual(['typed just before leaving']);
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS * 2);
    expect(service.sent).toHaveLength(1);
  });

  it('finds local files anywhere in a document', () => {
    expect(has_local_file([{ props: { url: 'https://x' } }, { children: [{ props: { url: 'blob:http://a' } }] }])).toBe(true);
    expect(has_local_file([{ content: [{ text: 'a blob: word' }] }])).toBe(false);
  });
});
