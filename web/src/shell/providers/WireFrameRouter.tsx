// Connects the real-time channel's frame router to every provider above it (all of them are in
// scope where the call provider places it).
export { WireFrameRouter, wire_frame_router } from '../../realtime';
