// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Topic } from '../../records';
import { CreateTopicDialog } from './CreateTopicDialog';
import { TopicPrivacyDialog } from './TopicPrivacyDialog';

const api = vi.hoisted(() => ({
  create_topic: vi.fn(),
  fetch_topic_privacy: vi.fn(),
  update_topic: vi.fn(),
  list_members: vi.fn(),
}));
vi.mock('../../topicApi', () => ({ create_topic: api.create_topic, fetch_topic_privacy: api.fetch_topic_privacy, update_topic: api.update_topic }));
vi.mock('../../workspaceApi', () => ({ list_members: api.list_members }));

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

const escape = () => fireEvent.keyDown(document, { key: 'Escape' });
const backdrop = () => document.querySelector('.dialog-frame__backdrop')!;

describe('create topic dialog', () => {
  it('cannot be closed while it sends; a refusal is shown in it and the form can be sent again', async () => {
    const answer = deferred<{ workspace_id: string; topic: Topic }>();
    api.create_topic.mockReturnValue(answer.promise);
    const onClose = vi.fn();
    const onCreated = vi.fn();
    render(<CreateTopicDialog workspaceId="w-1" onClose={onClose} onCreated={onCreated} />);
    const create = screen.getByRole('button', { name: 'Создать' });
    expect(create).toHaveProperty('disabled', true);
    fireEvent.change(screen.getByPlaceholderText('Введите название подпространства...'), { target: { value: ' планы ' } });
    fireEvent.click(create);
    expect(api.create_topic).toHaveBeenCalledWith('w-1', { name: 'планы', topic_type: 'chat', topic_visibility: 'public' });
    expect(screen.getByRole('button', { name: 'Создание…' })).toHaveProperty('disabled', true);
    escape();
    fireEvent.click(backdrop());
    expect(onClose).not.toHaveBeenCalled();

    await act(async () => answer.reject(new Error('Недостаточно прав для этого действия.')));
    expect(screen.getByRole('alert').textContent).toBe('Недостаточно прав для этого действия.');
    expect(onCreated).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Создать' })).toHaveProperty('disabled', false);
    escape();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('loads the members only when the topic is made private, without bots', async () => {
    api.list_members.mockResolvedValue({
      workspace_id: 'w-1',
      members: [
        { user_id: 'u-o', username: 'olga', role: 'owner', avatar_url: null, avatar: null },
        { user_id: 'u-b', username: 'helper', role: 'bot', avatar_url: null, avatar: null },
        { user_id: 'u-m', username: '<b>mia</b>', role: 'member', avatar_url: null, avatar: null },
      ],
    });
    render(<CreateTopicDialog workspaceId="w-1" onClose={() => undefined} onCreated={() => undefined} />);
    expect(api.list_members).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(screen.getByLabelText('Только выбранным')));
    const rows = [...document.querySelectorAll('.workspace-subspace-dialog__member')].map((row) => row.textContent);
    expect(rows).toEqual(['@olgaвладелец', '@<b>mia</b>']);
    expect(document.querySelector('.workspace-subspace-dialog__member b')).toBeNull();
  });
});

describe('topic privacy dialog', () => {
  it('shows what the topic allows now and saves the change once; a failed load offers no save', async () => {
    api.fetch_topic_privacy.mockResolvedValue({ topic_visibility: 'private', allowed_user_ids: ['u-m'] });
    api.list_members.mockResolvedValue({
      workspace_id: 'w-1',
      members: [
        { user_id: 'u-m', username: 'mia', role: 'member', avatar_url: null, avatar: null },
        { user_id: 'u-b', username: 'helper', role: 'bot', avatar_url: null, avatar: null },
      ],
    });
    api.update_topic.mockResolvedValue({});
    const onSaved = vi.fn();
    render(<TopicPrivacyDialog workspaceId="w-1" topicId="t-1" onClose={() => undefined} onSaved={onSaved} />);
    expect(screen.getByText('загрузка…')).toBeTruthy();
    await act(async () => undefined);
    const boxes = screen.getAllByRole('checkbox') as HTMLInputElement[];
    expect(boxes.map((box) => box.checked)).toEqual([true, false]);
    fireEvent.click(boxes[1]);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Сохранить' })));
    expect(api.update_topic).toHaveBeenCalledTimes(1);
    expect(api.update_topic).toHaveBeenCalledWith('w-1', 't-1', { topic_visibility: 'private', allowed_user_ids: ['u-m', 'u-b'] }, 'private');
    expect(onSaved).toHaveBeenCalledWith('private');

    cleanup();
    api.fetch_topic_privacy.mockRejectedValue(new Error('Нет доступа.'));
    render(<TopicPrivacyDialog workspaceId="w-1" topicId="t-2" onClose={() => undefined} onSaved={onSaved} />);
    await act(async () => undefined);
    expect(screen.getByRole('alert').textContent).toBe('Нет доступа.');
    expect(screen.getByRole('button', { name: 'Сохранить' })).toHaveProperty('disabled', true);
  });
});
