// @vitest-environment jsdom
// Typing into a field that reads the composer text redraws that field only: the shell, its top
// bar and the sidebar stay as they are, and so does a component that only dispatches.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { Profiler } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { ContactsProvider } from '../../contacts';
import { ChatProvider, select_chat_input, useChatDispatch, useChatSelector } from '../../messaging';
import { fake_socket_env } from '../../realtime/testing/fakeWebSocket';
import { solo_election_env } from '../../realtime/testing/soloElection';
import { clear_session_token, set_session_token } from '../../session';
import { AuthProvider } from '../../session/auth';
import { ann, make_env } from '../../session/auth/fakeAuthEnvironment';
import { SessionResetProvider, type AppFeature } from '../../shell';
import { FeatureRegistryProvider } from '../featureRegistry';
import { registry_of } from '../testing/quietPorts';
import { AppRealtimeProvider } from '../wiring/realtimeWiring';
import { MessengerShell } from './MessengerShell';

const renders = { topBar: 0, sidebar: 0, composer: 0, sendButton: 0, shellCommits: 0 };

function Composer() {
  renders.composer += 1;
  const text = useChatSelector(select_chat_input);
  const dispatch = useChatDispatch();
  return <input aria-label="composer" value={text} onChange={(event) => dispatch({ type: 'set-chat-input', value: event.target.value })} />;
}

function SendButton() {
  renders.sendButton += 1;
  const dispatch = useChatDispatch();
  return (
    <button type="button" onClick={() => dispatch({ type: 'set-chat-input', value: '' })}>
      send
    </button>
  );
}

const probes: AppFeature = {
  name: 'render probes',
  slots: {
    topBar: () => {
      renders.topBar += 1;
      return <div data-testid="top-bar" />;
    },
    sidebarChats: () => {
      renders.sidebar += 1;
      return <div data-testid="sidebar" />;
    },
    conversation: () => (
      <>
        <Composer />
        <SendButton />
      </>
    ),
  },
};

// The signed-in layout is a chunk of its own; loading its modules once up front keeps that cost
// (large on a busy machine) out of the test's waits.
beforeAll(() => import('./signedInLayout'), 120_000);

afterEach(() => {
  cleanup();
  clear_session_token();
  for (const key of Object.keys(renders) as (keyof typeof renders)[]) renders[key] = 0;
});

describe('the chat state read through selectors', () => {
  it('typing redraws the field that reads the text, and neither the shell nor the sidebar', async () => {
    set_session_token('T');
    const t = make_env({ stored: ann, token: 'T' });
    render(
      <FeatureRegistryProvider registry={registry_of([probes])}>
        <SessionResetProvider>
          <AuthProvider environment={t.env}>
            <AppRealtimeProvider
              environment={{ electionEnv: solo_election_env(), channel: null, socketEnv: fake_socket_env(), address: () => 'ws://svc/ws' }}
            >
              <ContactsProvider>
                <ChatProvider>
                  <Profiler id="shell" onRender={() => void (renders.shellCommits += 1)}>
                    <MessengerShell />
                  </Profiler>
                </ChatProvider>
              </ContactsProvider>
            </AppRealtimeProvider>
          </AuthProvider>
        </SessionResetProvider>
      </FeatureRegistryProvider>,
    );
    // The signed-in layout loads as a chunk of its own before the conversation slot draws.
    const field = await screen.findByLabelText('composer', undefined, { timeout: 10_000 });
    await waitFor(() => expect(document.querySelector('main.shell--main')).not.toBeNull());
    await act(async () => {});
    const before = { ...renders };

    for (const text of ['п', 'пр', 'при', 'прив', 'привет']) fireEvent.change(field, { target: { value: text } });

    expect((field as HTMLInputElement).value).toBe('привет');
    expect(renders.composer - before.composer).toBe(5);
    expect(renders.topBar - before.topBar).toBe(0);
    expect(renders.sidebar - before.sidebar).toBe(0);
    expect(renders.sendButton - before.sendButton).toBe(0);
    // Each keystroke commits the field alone inside the profiled shell.
    expect(renders.shellCommits - before.shellCommits).toBe(5);
  });
});
