// @vitest-environment jsdom
import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { create_session_reset_registry, SessionResetProvider, useSessionResetRegistry } from './SessionResetProvider';
import { expect_render_error } from './testing/expectRenderError';

describe('session reset registry', () => {
  it('runs resets last registered first and forgets removed ones', async () => {
    const registry = create_session_reset_registry();
    const calls: string[] = [];
    registry.register(() => void calls.push('contacts'));
    const removeRealtime = registry.register(() => void calls.push('realtime'));
    registry.register(async () => {
      await Promise.resolve();
      calls.push('vault');
    });
    registry.register(() => void calls.push('chat'));
    removeRealtime();
    removeRealtime();
    await registry.trigger();
    expect(calls).toEqual(['chat', 'vault', 'contacts']);
  });

  it('removes only its own registration when a callback is registered twice', async () => {
    const registry = create_session_reset_registry();
    let count = 0;
    const reset = () => void (count += 1);
    const first = registry.register(reset);
    registry.register(reset);
    first();
    await registry.trigger();
    expect(count).toBe(1);
  });

  it('runs every reset even when one fails, then reports the failure', async () => {
    const registry = create_session_reset_registry();
    const calls: string[] = [];
    registry.register(() => void calls.push('first'));
    registry.register(() => {
      throw new Error('vault reset failed');
    });
    registry.register(() => void calls.push('last'));
    await expect(registry.trigger()).rejects.toThrow('vault reset failed');
    expect(calls).toEqual(['last', 'first']);
  });

  it('the hook names its provider when used outside it', () => {
    expect_render_error(useSessionResetRegistry, 'useSessionResetRegistry outside SessionResetProvider');
  });

  it('gives every consumer under one provider the same registry', () => {
    const seen: unknown[] = [];
    function Probe() {
      seen.push(useSessionResetRegistry());
      return null;
    }
    render(
      <SessionResetProvider>
        <Probe />
        <Probe />
      </SessionResetProvider>,
    );
    expect(seen[0]).toBe(seen[1]);
  });
});
