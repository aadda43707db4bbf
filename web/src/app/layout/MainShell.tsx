// The signed-in shell: top bar, banners, connection overlay, then the panes (sidebar, topic rail,
// content pane) filled by the features' slot components, then what stands after the layout.
import { useCallback, useLayoutEffect, useRef, type ReactNode } from 'react';
import { ConnectionOverlay, PaneResizeHandle, type ConnState, type ShellSlot, type ShellSlotProps } from '../../shell';
import type { SelectionScreen } from './selectionScreen';
import { Slot } from './Slot';
import './MainShell.css';

/** Remembers the sidebar column's scroll position and restores it when the column comes back. */
function useRememberedScroll(isVisible: boolean) {
  const ref = useRef<HTMLDivElement>(null);
  const saved = useRef(0);
  useLayoutEffect(() => {
    if (isVisible && ref.current) ref.current.scrollTop = saved.current;
  }, [isVisible]);
  const onScroll = useCallback(() => {
    if (ref.current) saved.current = ref.current.scrollTop;
  }, []);
  return { ref, onScroll };
}

/** The first screen that applies takes the content pane. */
export function content_slot(view: ShellSlotProps['view'], selectionScreen: SelectionScreen | null): ShellSlot {
  if (view.settingsOpen) return 'settings';
  if (view.workspaceTopicsView) return 'workspaceTopics';
  if (view.contentScreen) return view.contentScreen;
  return selectionScreen ?? 'conversation';
}

type Props = {
  slot: ShellSlotProps;
  selectionScreen: SelectionScreen | null;
  connection: { conn: ConnState; isOverlayEligible: boolean };
  /** The chat's error and decryption banners. */
  chatBanners?: ReactNode;
  /** The desktop notification banner. */
  notificationBanners?: ReactNode;
  /** The top bar, drawn above the features' top-bar slot. */
  topBar?: ReactNode;
};

export function MainShell({ slot, selectionScreen, connection, chatBanners, notificationBanners, topBar }: Props) {
  const { isNarrow, isSignedIn, isContentOpen, view, widths } = slot;
  const showSidebar = !isNarrow || (!isContentOpen && !view.workspaceTopicsView && !view.settingsOpen);
  const showContent = !isNarrow || isContentOpen || view.workspaceTopicsView !== null || view.settingsOpen;
  const showTopBar = !isNarrow || (!isContentOpen && !view.workspaceTopicsView);
  const scroll = useRememberedScroll(showSidebar);

  // The wide column lists every section; the narrow one only the sections of its tab.
  const lists =
    isNarrow && view.sidebarTab === 'workspaces' ? (
      <Slot name="sidebarWorkspaces" props={slot} />
    ) : (
      <>
        {isNarrow ? null : <Slot name="sidebarWorkspaces" props={slot} />}
        <Slot name="sidebarStudios" props={slot} />
        <Slot name="sidebarVaults" props={slot} />
        <Slot name="sidebarChats" props={slot} />
      </>
    );
  const column = (
    <div className="sidebar-inner sidebar-inner--scroll-root sidebar-inner--unified" ref={scroll.ref} onScroll={scroll.onScroll}>
      {lists}
    </div>
  );

  return (
    <main className="shell shell--main" data-layout={isNarrow ? 'narrow' : 'wide'}>
      {showTopBar ? (
        <>
          {topBar}
          <Slot name="topBar" props={slot} />
        </>
      ) : null}
      <Slot name="updateBanners" props={slot} />
      {chatBanners}
      <Slot name="notificationBanners" props={slot} />
      {notificationBanners}
      <ConnectionOverlay conn={connection.conn} isEligible={connection.isOverlayEligible} />
      <div className={isNarrow ? 'layout layout--narrow' : 'layout'}>
        {showSidebar ? (
          <aside
            className="sidebar"
            style={
              isNarrow
                ? undefined
                : { width: widths.sidebarWidth, flexBasis: widths.sidebarWidth, minWidth: widths.sidebarWidth, maxWidth: widths.sidebarWidth }
            }
          >
            {isNarrow ? (
              <div className="sidebar-mobile-tabs">
                {column}
                <Slot name="bottomNav" props={slot} />
              </div>
            ) : (
              <>
                <PaneResizeHandle
                  className="sidebar__resize-handle"
                  label="Изменить ширину боковой панели"
                  width={widths.sidebarWidth}
                  onResize={widths.setSidebarWidth}
                />
                {column}
              </>
            )}
          </aside>
        ) : null}
        {!isNarrow && isSignedIn && view.sidebarWorkspace ? <Slot name="topicRail" props={slot} /> : null}
        {showContent ? (
          <section className="chat-pane">
            <Slot name={content_slot(view, selectionScreen)} props={slot} />
          </section>
        ) : null}
      </div>
      <Slot name="afterLayout" props={slot} />
    </main>
  );
}
