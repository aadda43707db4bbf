// Where the search and the pinned list show: in the right rail of a wide pane, always there (the
// buttons bring them into view), else as one overlay under the header that the buttons toggle.
import { useRef, useState } from 'react';

export type Overlay = 'search' | 'pinned';

export function useSidePanels(isRailShown: boolean) {
  const [overlay, setOverlay] = useState<Overlay | null>(null);
  const searchInputRef = useRef<HTMLInputElement>(null);
  const railPinnedRef = useRef<HTMLDivElement>(null);
  const toggle = (shown: Overlay) => setOverlay((current) => (current === shown ? null : shown));
  const openSearch = () => {
    if (!isRailShown) {
      setOverlay('search');
      return;
    }
    searchInputRef.current?.scrollIntoView({ block: 'nearest' });
    searchInputRef.current?.focus();
  };
  return {
    /** The overlay shown under the header; none while the rail holds both panels. */
    overlay: isRailShown ? null : overlay,
    searchInputRef,
    railPinnedRef,
    openSearch,
    onSearchButton: () => (isRailShown ? openSearch() : toggle('search')),
    onPinnedButton: () => (isRailShown ? railPinnedRef.current?.scrollIntoView({ block: 'nearest' }) : toggle('pinned')),
    togglePinnedList: () => toggle('pinned'),
    close: () => setOverlay(null),
  };
}
