// "/loading": the start-up screen in its finished state, as a static preview. It needs no user
// and no provider, and it is ready from the first frame, so no stuck actions ever appear.
import { DESKTOP_HOST_NAME } from '../boot/bootFlow';
import { initial_boot_items, type BootItem, type BootPhase } from '../boot/bootState';
import { BootOverlay } from '../layout/BootOverlay';

const PREVIEW_DETAILS: Record<BootItem['key'], string> = {
  sodium: 'libsodium ready',
  vault: 'identity @virt',
  format: 'magic bytes KVRT',
  relay: 'socket open',
  auth: 'session verified',
};

const PREVIEW_ITEMS: BootItem[] = initial_boot_items().map((item) => ({ ...item, state: 'done', detail: PREVIEW_DETAILS[item.key] }));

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
