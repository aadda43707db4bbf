/** A picked file ready to send: its bytes as they go out (a video compressed), type and name. */
export type PreparedFile = { plainBytes: Uint8Array; mime: string; filename: string };
