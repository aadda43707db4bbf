// The modes are read from module-wide maps, not from React state: a screen that shows them asks
// for this counter so that it draws again whenever the local map is written.
import { useEffect, useState } from 'react';
import { on_topic_notify_prefs_changed } from './notifyModes';

export function useNotifyModesVersion(): number {
  const [version, setVersion] = useState(0);
  useEffect(() => on_topic_notify_prefs_changed(() => setVersion((current) => current + 1)), []);
  return version;
}
