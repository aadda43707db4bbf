// The public viewer's own page: no account, no app around it.
import '@fontsource/jetbrains-mono/400.css';
import '@fontsource/jetbrains-mono/700.css';
import '@blocknote/core/fonts/inter.css';
import '@blocknote/mantine/style.css';
import './public.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { PublicViewer } from './PublicViewer';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <PublicViewer />
  </StrictMode>,
);
