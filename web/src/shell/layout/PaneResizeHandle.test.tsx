// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { PaneResizeHandle } from './PaneResizeHandle';
import { usePaneWidths } from './paneWidths';

function Rail() {
  const widths = usePaneWidths();
  return (
    <div data-testid="rail" style={{ width: widths.topicRailWidth }}>
      <PaneResizeHandle className="rail-handle" label="Изменить ширину колонки подпространств" width={widths.topicRailWidth} onResize={widths.setTopicRailWidth} />
    </div>
  );
}

const railWidth = () => screen.getByTestId('rail').style.width;
const handle = () => screen.getByRole('button', { name: 'Изменить ширину колонки подпространств' });

describe('dragging a pane handle', () => {
  beforeAll(() => {
    // jsdom has no pointer events; a mouse event with a pointer id carries all the handle reads.
    if (!('PointerEvent' in window)) {
      class PointerEventShim extends MouseEvent {
        readonly pointerId: number;
        constructor(type: string, init: PointerEventInit = {}) {
          super(type, init);
          this.pointerId = init.pointerId ?? 0;
        }
      }
      Object.assign(window, { PointerEvent: PointerEventShim });
    }
  });
  beforeEach(() => window.localStorage.clear());
  afterEach(cleanup);

  it('follows the travel since the press, within the limits, stores each width, and stops on release', () => {
    window.localStorage.setItem('quen_topic_rail_width_px', '300');
    render(<Rail />);
    fireEvent.pointerDown(handle(), { pointerId: 1, clientX: 600 });
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: 480 });
    expect(railWidth()).toBe('180px');
    expect(window.localStorage.getItem('quen_topic_rail_width_px')).toBe('180');
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: 0 });
    expect(railWidth()).toBe('80px');
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: 2000 });
    expect(railWidth()).toBe('416px');
    fireEvent.pointerUp(handle(), { pointerId: 1, clientX: 2000 });
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: 600 });
    expect(railWidth()).toBe('416px');
    expect(window.localStorage.getItem('quen_topic_rail_width_px')).toBe('416');
  });

  it('ignores a pointer moving over the handle without a press, and a cancelled drag ends', () => {
    render(<Rail />);
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: 100 });
    expect(railWidth()).toBe('320px');
    fireEvent.pointerDown(handle(), { pointerId: 1, clientX: 500 });
    fireEvent.pointerCancel(handle(), { pointerId: 1 });
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: 400 });
    expect(railWidth()).toBe('320px');
    expect(window.localStorage.getItem('quen_topic_rail_width_px')).toBeNull();
  });
});
