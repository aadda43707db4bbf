import { createRoot } from 'react-dom/client';

createRoot(document.getElementById('root')!).render(<main className="app">ZEV</main>);
