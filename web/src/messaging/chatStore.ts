// The conversation state as a small store: components read it through selectors with
// useSyncExternalStore, so a component redraws only when the slice it reads changes (a
// keystroke in the composer redraws the composer, not the shell).
import { chat_reducer } from './chatState';
import { initial_chat_state, type ChatAction, type ChatState } from './chatTypes';

export type ReducerStore<State, Action> = {
  getState(): State;
  dispatch(action: Action): void;
  /** Called after every change of state; returns the unsubscribe function. */
  subscribe(listener: () => void): () => void;
};

export type ChatStore = ReducerStore<ChatState, ChatAction>;

/** A reducer's state read synchronously; an action that returns the same state tells nobody. */
export function create_reducer_store<State, Action>(reducer: (state: State, action: Action) => State, initial: State): ReducerStore<State, Action> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    getState: () => state,
    dispatch(action) {
      const next = reducer(state, action);
      if (next === state) return;
      state = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export function create_chat_store(initial: ChatState = initial_chat_state): ChatStore {
  return create_reducer_store(chat_reducer, initial);
}
