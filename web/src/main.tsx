import './shell/styles/fonts.css';
import './shell/styles/tokens.css';
import './shell/styles/app.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { apply_saved_theme, start_boot_flow } from './shell';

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
