import { useEffect, useLayoutEffect, useRef } from 'react';
import { on_app_event, type AppEventDetails, type AppEventName } from './appEvents';

/** Listens for the component's lifetime; the latest callback always runs. */
export function useAppEvent<N extends AppEventName>(name: N, onEvent: (detail: AppEventDetails[N]) => void): void {
  const onEventRef = useRef(onEvent);
  useLayoutEffect(() => {
    onEventRef.current = onEvent;
  });
  useEffect(() => on_app_event(name, (detail) => onEventRef.current(detail)), [name]);
}
