// What the engines we run on lack for our video encoder, filled in before the encoder library
// runs. Each fix acts only where the engine needs it.
//
// 1. Encoders became event targets with a "dequeue" event in Chromium 106. The library waits for
//    that event whenever four frames are queued; without it the wait would never end. The
//    stand-in announces "dequeue" after every output and, as a safety net, whenever a short poll
//    sees the queue shrink.
// 2. Chromium's software H.264 encoder (OpenH264) does Baseline only (Debian's builds, and the
//    host's without a hardware encoder), while the
//    library asks for High profile, is refused, and then silently falls back to VP9 in MP4, which
//    other clients' players often cannot show. A refused High or Main request is retried as
//    Baseline at the same level, and an encoder configured with the refused string gets Baseline.

type EncoderClass = {
  new (init: { output: (...args: unknown[]) => void; error: (error: unknown) => void }): EncoderInstance;
  isConfigSupported(config: { codec: string }): Promise<{ supported?: boolean; config?: { codec: string } }>;
  prototype: object;
};
type EncoderInstance = { encodeQueueSize: number; configure(config: { codec: string }): void };

const DEQUEUE_POLL_MS = 20;

/** "avc1.64001f" → "avc1.42001f"; null for anything that is not a High or Main AVC string. */
export function baseline_avc_codec(codec: string): string | null {
  const match = /^avc1\.(64|4d)([0-9a-f]{2})([0-9a-f]{2})$/i.exec(codec);
  return match ? `avc1.4200${match[3].toLowerCase()}` : null;
}

const baselineInPlaceOf = new Map<string, string>();

function with_dequeue_events(Original: EncoderClass): EncoderClass {
  class EncoderWithEvents extends (Original as unknown as new (init: unknown) => EncoderInstance) {
    private readonly events = new EventTarget();
    private poll: ReturnType<typeof setInterval> | null = null;
    private waiting = 0;

    constructor(init: { output: (...args: unknown[]) => void; error: (error: unknown) => void }) {
      // The output callback must reach the instance, which exists only once super() returned.
      const owner: { encoder: EncoderWithEvents | null } = { encoder: null };
      super({
        ...init,
        output: (...args: unknown[]) => {
          init.output(...args);
          owner.encoder?.announce_dequeue();
        },
      });
      owner.encoder = this;
    }

    addEventListener(type: string, listener: EventListener, options?: AddEventListenerOptions) {
      if (type !== 'dequeue') return this.events.addEventListener(type, listener, options);
      this.waiting += 1;
      const seen = this.encodeQueueSize;
      const wrapped: EventListener = (event) => {
        this.waiting -= 1;
        if (this.waiting === 0 && this.poll !== null) {
          clearInterval(this.poll);
          this.poll = null;
        }
        listener(event);
      };
      this.events.addEventListener('dequeue', wrapped, { once: true });
      this.poll ??= setInterval(() => {
        if (this.encodeQueueSize < seen) this.announce_dequeue();
      }, DEQUEUE_POLL_MS);
    }

    removeEventListener(type: string, listener: EventListener) {
      this.events.removeEventListener(type, listener);
    }

    private announce_dequeue() {
      this.events.dispatchEvent(new Event('dequeue'));
    }
  }
  return EncoderWithEvents as unknown as EncoderClass;
}

function with_avc_baseline_fallback(Original: EncoderClass): EncoderClass {
  class EncoderWithBaseline extends (Original as unknown as new (init: unknown) => EncoderInstance) {
    configure(config: { codec: string }) {
      const baseline = baselineInPlaceOf.get(config.codec);
      super.configure(baseline ? { ...config, codec: baseline } : config);
    }

    static async isConfigSupported(config: { codec: string }) {
      const answer = await Original.isConfigSupported(config);
      const baseline = baseline_avc_codec(config.codec);
      if (answer.supported || !baseline) return answer;
      const second = await Original.isConfigSupported({ ...config, codec: baseline });
      if (!second.supported) return answer;
      baselineInPlaceOf.set(config.codec, baseline);
      return { ...second, config: { ...second.config, codec: config.codec } };
    }
  }
  return EncoderWithBaseline as unknown as EncoderClass;
}

let installed = false;

export function install_webcodecs_shim(): void {
  if (installed) return;
  installed = true;
  const scope = globalThis as unknown as Record<string, EncoderClass | undefined>;
  if (scope.VideoEncoder) scope.VideoEncoder = with_avc_baseline_fallback(scope.VideoEncoder);
  for (const name of ['VideoEncoder', 'AudioEncoder']) {
    const Original = scope[name];
    if (!Original || 'ondequeue' in Original.prototype) continue;
    scope[name] = with_dequeue_events(Original);
  }
}
