// The taskbar's overlay badge: a 16 px PNG with the unread count in a red circle that touches the
// lower right corner.

export const BADGE_SIZE = 16;
const CENTRE = BADGE_SIZE * 0.72;
const RADIUS = BADGE_SIZE * 0.28;
const CIRCLE_COLOUR = '#c62828';
const TEXT_COLOUR = '#ffffff';

/** "1" to "99", then "99+". */
export function badge_text(count: number): string {
  return count > 99 ? '99+' : String(Math.trunc(count));
}

/** Smaller type for more characters, so the text stays inside the circle. */
export function badge_font_px(text: string): number {
  if (text.length <= 1) return BADGE_SIZE * 0.42;
  if (text.length === 2) return BADGE_SIZE * 0.34;
  return BADGE_SIZE * 0.28;
}

export function badge_font(text: string): string {
  return `bold ${badge_font_px(text)}px system-ui,Segoe UI,sans-serif`;
}

export type CanvasFactory = () => HTMLCanvasElement;

const page_canvas: CanvasFactory = () => document.createElement('canvas');

export async function draw_badge_png(count: number, make_canvas: CanvasFactory = page_canvas): Promise<Uint8Array> {
  const canvas = make_canvas();
  canvas.width = BADGE_SIZE;
  canvas.height = BADGE_SIZE;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no canvas 2d');
  context.clearRect(0, 0, BADGE_SIZE, BADGE_SIZE);
  context.beginPath();
  context.arc(CENTRE, CENTRE, RADIUS, 0, Math.PI * 2);
  context.fillStyle = CIRCLE_COLOUR;
  context.fill();
  const text = badge_text(count);
  context.fillStyle = TEXT_COLOUR;
  context.font = badge_font(text);
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  context.fillText(text, CENTRE, CENTRE);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png', 1));
  if (!blob) throw new Error('toBlob');
  return new Uint8Array(await blob.arrayBuffer());
}
