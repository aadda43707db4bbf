// "/loading": the start-up screen in its finished state, as a static preview. It needs no user
// and no provider, and it is ready from the first frame, so no stuck actions ever appear.
import type { BootItem } from '../../session/auth/bootChecklist';
import { DESKTOP_HOST_NAME } from '../boot/bootFlow';
import type { BootPhase } from '../boot/bootState';
import { BootOverlay } from '../layout/BootOverlay';

const PREVIEW_ITEMS: BootItem[] = [
  { key: 'sodium', label: 'libsodium', state: 'done', detail: 'libsodium ready' },
  { key: 'vault', label: 'key vault', state: 'done', detail: 'identity @virt' },
  { key: 'format', label: 'kvrt tables', state: 'done', detail: 'magic bytes KVRT' },
  { key: 'relay', label: 'relay', state: 'done', detail: 'socket open' },
  { key: 'auth', label: 'challenge auth', state: 'done', detail: 'session verified' },
];

const PREVIEW_PHASE: BootPhase = { phase: 'current', detail: 'актуальная сборка (предпросмотр)' };

const nothing = () => undefined;

export default function LoadingPage() {
  return (
    <main className="shell shell--boot">
      <BootOverlay
        items={PREVIEW_ITEMS}
        ready
        error=""
        phase={PREVIEW_PHASE}
        mode="full"
        deploying={false}
        desktopHostName={DESKTOP_HOST_NAME}
        onForceEnter={nothing}
        onResetSession={nothing}
        onMeterComplete={nothing}
      />
    </main>
  );
}

export { LoadingPage };
