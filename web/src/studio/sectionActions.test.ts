import { describe, expect, it } from 'vitest';
import type { ConversationRef } from '../messaging';
import { choose, create_and_show, remove, rename, type SectionDeps, type StudioCalls } from './sectionActions';
import type { StudioCatalog } from './refreshStudios';
import type { Studio } from './studioRecords';
import { studio_left_behind } from './studioSelection';

const record = (id: string): Studio => ({ id, owner_user_id: 'u', workspace_id: null, name: id, is_default: true, created_at: '', updated_at: '' });

/** A section whose calls answer as told, recording what it does in order. */
function section({ active = 'a', afterRefresh = 'a' as string | null, fail = '' as keyof StudioCalls | '' } = {}) {
  const log: string[] = [];
  let current: string | null = active;
  const answer = <T>(name: keyof StudioCalls, value: T) => {
    log.push(name);
    return fail === name ? Promise.reject(new Error(`${name} refused`)) : Promise.resolve(value);
  };
  const deps: SectionDeps = {
    calls: {
      create: (name) => answer('create', record(`new:${name}`)),
      select: (id) => answer('select', record(id)),
      rename: (id) => answer('rename', record(id)),
      remove: () => answer('remove', undefined),
    },
    dispatch: (action) => {
      log.push(action.type === 'studio-set-active' ? `active ${action.studioId}` : action.type);
      if (action.type === 'studio-set-active') current = action.studioId;
    },
    refresh: async ({ silent }): Promise<StudioCatalog> => {
      log.push(silent ? 'refresh quietly' : 'refresh');
      if (afterRefresh !== undefined) current = afterRefresh;
      return { studios: [], activeStudioId: current };
    },
    activeStudioId: () => current,
    show: (id) => log.push(`show ${id}`),
    forget: (id) => log.push(`forget ${id}`),
    report: (text) => text && log.push(`report ${text}`),
  };
  return { deps, log };
}

describe('the studios section', () => {
  it.each([
    ['makes the new studio active, reloads and shows it', {}, ' Арт ', true, ['create', 'active new:Арт', 'refresh quietly', 'show new:Арт']],
    ['reports a refused creation and keeps the form', { fail: 'create' as const }, 'Арт', false, ['create', 'report create refused']],
    ['does nothing with a blank name', {}, '   ', false, []],
  ])('creating %s', async (_label, options, typed, taken, expected) => {
    const { deps, log } = section({ ...options, afterRefresh: null });
    // A reload that knows no active studio still shows the one just made.
    expect(await create_and_show(deps, typed)).toBe(taken);
    expect(log).toEqual(expected);
  });

  it.each([
    ['the active one only shows it', { active: 'a' }, 'a', ['show a']],
    ['another one marks it first, then shows the service’s active one', { active: 'a', afterRefresh: 'b' }, 'b', ['active b', 'select', 'refresh quietly', 'show b']],
    ['a refused one reports, reloads and shows nothing', { active: 'a', afterRefresh: 'a', fail: 'select' as const }, 'b', ['active b', 'select', 'report select refused', 'active a', 'refresh quietly']],
  ])('choosing %s', async (_label, options, id, expected) => {
    const { deps, log } = section(options);
    await choose(deps, id);
    expect(log).toEqual(expected);
  });

  it.each([
    ['a new name', 'Новое', ['rename', 'refresh quietly']],
    ['a refused name reports and reloads', 'BAD', ['rename', 'report rename refused', 'refresh quietly']],
    ['the same name', ' a ', []],
    ['a blank answer', '  ', []],
    ['a cancelled prompt', null, []],
  ])('renaming with %s', async (_label, typed, expected) => {
    const { deps, log } = section({ fail: typed === 'BAD' ? 'rename' : '' });
    await rename(deps, { id: 'a', name: 'a' }, typed);
    expect(log).toEqual(expected);
  });

  it.each([
    ['the active one shows the newest remaining', { active: 'a', afterRefresh: 'c' }, ['remove', 'refresh quietly', 'forget a', 'show c']],
    ['the last one shows nothing', { active: 'a', afterRefresh: null }, ['remove', 'refresh quietly', 'forget a']],
    ['a refused one reports only', { fail: 'remove' as const }, ['remove', 'report remove refused']],
  ])('deleting %s', async (_label, options, expected) => {
    const { deps, log } = section(options);
    await remove(deps, 'a');
    expect(log).toEqual(expected);
  });

  it('deleting while the reload fails does not show the deleted studio again', async () => {
    const { deps, log } = section({ active: 'a', afterRefresh: 'a' });
    await remove(deps, 'a');
    expect(log).toEqual(['remove', 'refresh quietly', 'forget a']);
  });
});

describe('letting go of a chosen studio', () => {
  const bot = 'bot';
  it.each<[string, string | null, ConversationRef | null, boolean]>([
    ['stays in the bot chat', 's1', { kind: 'dm', peerId: bot }, false],
    ['goes with another chat', 's1', { kind: 'dm', peerId: 'peer' }, true],
    ['goes with a vault', 's1', { kind: 'vault', vaultId: 'v' }, true],
    ['goes with no selection', 's1', null, true],
    ['nothing to drop without a studio', null, { kind: 'dm', peerId: 'peer' }, false],
  ])('%s', (_label, studio, selection, dropped) => {
    expect(studio_left_behind(studio, selection, bot)).toBe(dropped);
  });
});
