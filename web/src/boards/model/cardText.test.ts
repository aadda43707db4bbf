import { describe, expect, it } from 'vitest';
import { checklist_progress, cut_text, due_label, file_size_label, is_overdue, short_time_label } from './cardText';

const at = (text: string) => new Date(text).getTime();

describe('card texts', () => {
  it.each([
    [at('2026-01-05T09:30:00'), '5 янв.'],
    [at('2026-05-31T23:59:00'), '31 мая'],
  ])('shows a due date as day and short month', (ms, label) => {
    expect(due_label(ms)).toBe(label);
  });

  it('shows exact times with two-digit parts', () => {
    expect(short_time_label(at('2026-01-05T09:03:00'))).toBe('05.01 09:03');
  });

  it.each([
    ['passed and open', 100, false, 200, true],
    ['passed but done', 100, true, 200, false],
    ['still ahead', 300, false, 200, false],
    ['without a date', null, false, 200, false],
  ])('marks a due date overdue when %s', (_, due, done, now, overdue) => {
    expect(is_overdue(due as number | null, done as boolean, now as number)).toBe(overdue);
  });

  it.each([
    [[], { done: 0, total: 0, percent: 0, isComplete: false }],
    [[true, false, false], { done: 1, total: 3, percent: 33, isComplete: false }],
    [[true, true], { done: 2, total: 2, percent: 100, isComplete: true }],
  ])('counts checklist progress', (dones, progress) => {
    const items = (dones as boolean[]).map((done, i) => ({ id: String(i), text: '', done, position: i + 1 }));
    expect(checklist_progress(items)).toEqual(progress);
  });

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [5_500_000, '5.2 MB'],
  ])('shows %d bytes as %s', (bytes, label) => {
    expect(file_size_label(bytes)).toBe(label);
  });

  it('cuts long names by characters, not by UTF-16 units', () => {
    expect(cut_text('Очень длинное название', 5)).toBe('Очень…');
    expect(cut_text('🙂🙂🙂', 2)).toBe('🙂🙂…');
    expect(cut_text('Коротко', 14)).toBe('Коротко');
  });
});
