// Lint rules of the web app. Besides the usual TypeScript and hooks rules, it holds the
// direction of imports between the folders of src/ (architecture.md):
//
//   app/  ->  features  ->  core
//
// - Core, lowest first: ui (the widgets features share), host, shell, session, realtime,
//   messaging. A core folder imports only the core folders below it, never app/ and never a
//   feature.
// - A feature (contacts, conversation, vaults, workspaces, boards, docs, assistant, studio,
//   settings, updates, site) imports the core and never another feature: what it needs of one
//   is a port (shell/featurePorts.ts) that app/ fills when it composes the features.
// - Nothing imports app/; it is the top floor (main.tsx starts it).
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const CORE = ['ui', 'host', 'shell', 'session', 'realtime', 'messaging'];
const FEATURES = ['contacts', 'conversation', 'vaults', 'workspaces', 'boards', 'docs', 'assistant', 'studio', 'settings', 'updates', 'site'];

// A file `depth` folders below its top folder climbs out of it with `depth + 1` steps; fewer
// steps stay inside (messaging/sending/x.ts importing "../conversation" means messaging's own
// conversation.ts, not the feature), so each depth gets its own patterns.
const DEPTHS = [0, 1, 2, 3];
const climb = (depth) => `^(\\.\\./){${depth + 1},}`;
/** An import path that climbs out of its folder and enters `folder` (its index or anything in it). */
const into = (folders, depth) => `${climb(depth)}(${folders.join('|')})(/|$)`;

/** The files exactly `depth` folders below `src/<folder>`. */
const files_at = (folder, depth) => [`src/${folder}/${'*/'.repeat(depth)}*.{ts,tsx}`];

function boundary(files, patterns) {
  return { files, rules: { 'no-restricted-imports': ['error', { patterns }] } };
}

const coreBoundaries = CORE.flatMap((folder, level) =>
  DEPTHS.map((depth) => {
    const above = CORE.slice(level + 1);
    const patterns = [
      { regex: into(['app', ...FEATURES], depth), message: 'The core never imports app/ or a feature; let the feature register with app/.' },
    ];
    if (above.length > 0) {
      patterns.push({ regex: into(above, depth), message: `${folder}/ stands below ${above.join(', ')}: pass what it needs in from above.` });
    }
    return boundary(files_at(folder, depth), patterns);
  }),
);

const featureBoundaries = FEATURES.flatMap((feature) =>
  DEPTHS.map((depth) =>
    boundary(files_at(feature, depth), [
      { regex: into(['app'], depth), message: 'Features never import app/; register with it instead.' },
      {
        regex: into(
          FEATURES.filter((other) => other !== feature),
          depth,
        ),
        message: 'A feature never imports another: ask through a port (shell/featurePorts.ts) that app/ fills.',
      },
    ]),
  ),
);

// Any number of steps out of e2e/ and into web/ (the tests sit one to three folders deep).
const OUT_OF_E2E = '^(\\.\\./)+';
// Entries of src/ that stand in a subfolder: folders whose index.ts is their public face.
const SUBFOLDER_ENTRIES = ['session/auth'];

const SHARED_RULES = {
  '@typescript-eslint/consistent-type-imports': ['error', { fixStyle: 'inline-type-imports', disallowTypeAnnotations: false }],
  '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_' }],
  // The stores of IndexedDB are typed per database; a few generic helpers take any of them.
  '@typescript-eslint/no-explicit-any': 'off',
  'no-restricted-syntax': [
    'error',
    { selector: 'ExportAllDeclaration', message: 'Name what a module exports: no `export *`.' },
    { selector: 'FunctionDeclaration[id.name=/^use_/]', message: 'Hooks are named useThing.' },
    { selector: 'VariableDeclarator[id.name=/^use_/]', message: 'Hooks are named useThing.' },
  ],
};
const BROWSER_GLOBALS = { ...globals.browser, __BUILD_SETTINGS__: 'readonly' };
const REACT_HOOKS = {
  plugins: { 'react-hooks': reactHooks },
  rules: { 'react-hooks/rules-of-hooks': 'error', 'react-hooks/exhaustive-deps': 'error' },
};

// The benchmarks (bench/eslint.config.js takes this, so its paths are relative to bench/): the
// same rules, their pages in the browser, their scripts in Node, and no import of app/'s code.
export const benchConfig = tseslint.config(
  js.configs.recommended,
  ...tseslint.configs.recommended,
  { files: ['**/*.{ts,tsx,mjs}'], languageOptions: { globals: BROWSER_GLOBALS }, rules: SHARED_RULES },
  { files: ['**/*.tsx'], ...REACT_HOOKS },
  { files: ['**/*.mjs'], languageOptions: { globals: { ...globals.node } } },
  boundary(['**/*.{ts,tsx,mjs}'], [{ regex: '^(\\.\\./)+web/src/app(/|$)(?!.*\\.css$)', message: 'Nothing imports app/ (its style sheets aside): it is the top floor.' }]),
);

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**', 'src/shell/media/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  { files: ['src/**/*.{ts,tsx}', 'e2e/**/*.{ts,tsx}'], languageOptions: { globals: BROWSER_GLOBALS }, rules: SHARED_RULES },
  // React code: the app, and the pages the end-to-end tests build from it. The tests' own `use…`
  // helpers set up vitest hooks, not React ones.
  { files: ['src/**/*.{ts,tsx}', 'e2e/**/*.tsx'], ...REACT_HOOKS },
  // The tests themselves run in Node.
  { files: ['e2e/**/*.ts'], languageOptions: { globals: { ...globals.node } } },
  ...coreBoundaries,
  ...featureBoundaries,
  boundary(['e2e/**/*.{ts,tsx}'], [
    {
      regex: `${OUT_OF_E2E}src/(?!buildSettings$)(?!(${SUBFOLDER_ENTRIES.join('|')})$)[^/]+/(?!testing/)(?!.*\\.css$)`,
      message: 'End-to-end tests reach the app through a folder’s entry (src/<folder>), its testing/ helpers or its style sheets, not its internals.',
    },
  ]),
  {
    // Files that came in before these rules, each with its known finding; the owning feature
    // fixes them. New files are held to every rule.
    files: [
      'src/conversation/cards/FileCard.tsx',
      'src/conversation/cards/ImageCard.tsx',
      'src/conversation/cards/VoiceCard.tsx',
    ],
    rules: { 'react-hooks/exhaustive-deps': 'off' },
  },
  {
    // A component under its snake_case name, which the hooks rule takes for a plain function.
    files: ['src/conversation/profile/PeerProfile.tsx'],
    rules: { 'react-hooks/rules-of-hooks': 'off' },
  },
);
