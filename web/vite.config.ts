import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { loadBuildSettings } from './buildSettings';
import { sodium_wasm_asset } from './src/messaging/lib/sodiumWasmAsset';
import { shell_html_settings } from './src/shell/build/htmlSettings';
import { legal_pages } from './src/site/legal/legalPagesPlugin';

const settings = loadBuildSettings();

export default defineConfig({
  plugins: [react(), shell_html_settings(settings), legal_pages(settings), sodium_wasm_asset()],
  define: {
    __BUILD_SETTINGS__: JSON.stringify(settings),
  },
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    // The desktop host's web view is Qt 6.4's Chromium 102.
    target: ['chrome102', 'firefox102', 'safari15'],
    cssTarget: ['chrome102'],
    rollupOptions: {
      input: {
        app: fileURLToPath(new URL('./index.html', import.meta.url)),
        // The OAuth test page: an entry of its own, linked from nowhere.
        test: fileURLToPath(new URL('./test.html', import.meta.url)),
        // The public viewer of published pages ("/p/<token>"): no account and no app around it.
        public: fileURLToPath(new URL('./public.html', import.meta.url)),
      },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  server: { port: 5173, strictPort: true },
});
