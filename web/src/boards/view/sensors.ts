// How a drag starts. A mouse or pen drags once the pointer has moved 6 px, so a click still
// opens a card; a finger drags only after a press of 600 ms that moved at most 8 px, so a
// shorter press or a swipe scrolls the board instead. The keyboard drags where dnd-kit offers it.
import { KeyboardSensor, PointerSensor, TouchSensor, useSensor, useSensors, type PointerSensorOptions } from '@dnd-kit/core';
import { sortableKeyboardCoordinates } from '@dnd-kit/sortable';
import type { PointerEvent } from 'react';

export const POINTER_DRAG_DISTANCE_PX = 6;
export const TOUCH_DRAG_DELAY_MS = 600;
export const TOUCH_DRAG_TOLERANCE_PX = 8;

/** The pointer sensor for everything but touch, which the touch sensor's long press handles. */
class NonTouchPointerSensor extends PointerSensor {
  static activators = [
    {
      eventName: 'onPointerDown' as const,
      handler: ({ nativeEvent: event }: PointerEvent, { onActivation }: PointerSensorOptions) => {
        if (!event.isPrimary || event.button !== 0 || event.pointerType === 'touch') return false;
        onActivation?.({ event });
        return true;
      },
    },
  ];
}

export function useBoardSensors() {
  return useSensors(
    useSensor(NonTouchPointerSensor, { activationConstraint: { distance: POINTER_DRAG_DISTANCE_PX } }),
    useSensor(TouchSensor, { activationConstraint: { delay: TOUCH_DRAG_DELAY_MS, tolerance: TOUCH_DRAG_TOLERANCE_PX } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
}
