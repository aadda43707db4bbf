// Connects the real-time channel's frame router to every provider above it (all of them are in
// scope here). The real-time module supplies the wiring; until then no frames are routed.
export function WireFrameRouter() {
  return null;
}

export { WireFrameRouter as wire_frame_router };
