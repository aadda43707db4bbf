// The floor for a first screen: React and ReactDOM drawing one line of text and one button, built
// with the same Vite and target as the app.
import { createElement, Fragment } from 'react';
import { createRoot } from 'react-dom/client';

createRoot(document.getElementById('root')!).render(
  createElement(Fragment, null, createElement('p', null, 'Вход'), createElement('button', { type: 'button' }, 'Войти')),
);
