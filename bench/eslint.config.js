// The benchmarks are held to the web app's lint rules; `npm run lint` in web/ lints them too.
export { benchConfig as default } from '../web/eslint.config.js';
