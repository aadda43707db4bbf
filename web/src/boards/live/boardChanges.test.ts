import { describe, expect, it, vi } from 'vitest';
import { announce_board_change, watch_board } from './boardChanges';

describe('board changes', () => {
  it('reach the views of that board only, until they stop watching', () => {
    const mine = vi.fn();
    const other = vi.fn();
    const stop = watch_board('b1', mine);
    watch_board('b2', other);
    announce_board_change('b1');
    expect(mine).toHaveBeenCalledTimes(1);
    expect(other).not.toHaveBeenCalled();
    stop();
    announce_board_change('b1');
    expect(mine).toHaveBeenCalledTimes(1);
  });
});
