import './shell/styles/fonts.css';
import './shell/styles/tokens.css';
import './shell/styles/app.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { install_session_core } from './session';
import { App } from './shell/App';
import { start_boot_flow } from './shell/boot/bootFlow';
import { apply_saved_theme } from './shell/theme/theme';

// Sign-in, the shell and the real-time channel must share the session core's token store,
// request function and version gate from the very first request.
install_session_core();
void start_boot_flow();
// Before anything renders, so no frame is ever drawn in the wrong theme.
apply_saved_theme();

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
