import { Suspense } from 'react';
import type { ShellSlot, ShellSlotProps } from '../../shell';
import { useFeatureRegistry } from '../featureRegistry';

/** Draws every component registered for the slot, in feature order, each with its own Suspense. */
export function Slot({ name, props }: { name: ShellSlot; props: ShellSlotProps }) {
  const components = useFeatureRegistry().slots[name];
  return (
    <>
      {components.map((Component, index) => (
        <Suspense key={index} fallback={null}>
          <Component {...props} />
        </Suspense>
      ))}
    </>
  );
}

/** Whether any feature fills the slot. */
export function useHasSlot(name: ShellSlot): boolean {
  return useFeatureRegistry().slots[name].length > 0;
}
