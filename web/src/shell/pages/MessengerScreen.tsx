// The messenger's place in the tree: the application layout goes here once it exists.
import { use_mobile_layout } from '../useMobileLayout';

export function MessengerScreen() {
  const isNarrow = use_mobile_layout();
  return (
    <div className={isNarrow ? 'app-root app-root--narrow' : 'app-root'} data-screen="app" data-layout={isNarrow ? 'narrow' : 'wide'}>
      <main className="screen-placeholder">
        <h1 className="screen-placeholder__title">ZEV</h1>
        <p className="tag">приватный E2E мессенджер</p>
      </main>
    </div>
  );
}
