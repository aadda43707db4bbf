#!/usr/bin/env node
// Draws the public media tree (web/public): icons from lucide's static set where a name matches,
// the project's own marks, stickers and pictures, and short interface sounds. Rasters and sounds
// are made with Debian's ffmpeg (librsvg for SVG, AAC in MP4 for sounds). Run from web/:
//   node src/shell/media/generate-public-media.mjs
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '../../..');
const out = join(web, 'public');
const lucide = join(web, 'node_modules/lucide-static/icons');
const scratch = mkdtempSync(join(tmpdir(), 'zev-media-'));

function write(path, content) {
  const target = join(out, path);
  mkdirSync(dirname(target), { recursive: true });
  writeFileSync(target, content);
}

function ffmpeg(args) {
  execFileSync('ffmpeg', ['-y', '-hide_banner', '-loglevel', 'error', ...args], { stdio: 'inherit' });
}

function target(path) {
  const full = join(out, path);
  mkdirSync(dirname(full), { recursive: true });
  return full;
}

// ---- drawing helpers ----

const ZEV_WORDMARK = 'M2 3H24L2 26H24M54 3H34V26H54M34 14.5H50M62 3L74 26L86 3';
const ZEV_SYMBOL = 'M53 4L100 28V76L53 100L6 76V28ZM32 36H74L32 70H74';
const PELMAR_SYMBOL = 'M30 84V20H58C72 20 80 28 80 40C80 52 72 60 58 60H30';
const ACCENT = '#9af65c';
const PELMAR = '#f07d37';

/** A 24 x 24 stroked icon in the same style as lucide's. */
function icon(body) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${body}</svg>\n`;
}

function lucide_icon(name) {
  return readFileSync(join(lucide, `${name}.svg`), 'utf8');
}

/** Square app icon: the symbol on a dark tile; maskable icons keep it inside the safe zone. */
function app_icon_svg(size, { maskable = false, colour = ACCENT, path = ZEV_SYMBOL, background = '#000000', round = true } = {}) {
  const inset = maskable ? 0.22 : 0.14;
  const scale = (size * (1 - 2 * inset)) / 106;
  const offset = size * inset;
  const radius = maskable || !round ? 0 : size * 0.18;
  const stroke = Math.max(1.2, 6 / Math.max(scale, 0.01) / 2);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}">` +
    (background ? `<rect width="${size}" height="${size}" rx="${radius}" fill="${background}"/>` : '') +
    `<g transform="translate(${offset} ${offset}) scale(${scale})"><path d="${path}" fill="none" stroke="${colour}" stroke-width="${stroke}" stroke-linejoin="round" stroke-linecap="round"/></g></svg>`;
}

function raster(svg, path, extra = []) {
  const source = join(scratch, `r${Math.random().toString(36).slice(2)}.svg`);
  writeFileSync(source, svg);
  ffmpeg(['-i', source, '-frames:v', '1', ...extra, target(path)]);
}

function gradient(path, width, height, c0, c1, seed, extra = []) {
  ffmpeg([
    '-f', 'lavfi', '-i', `gradients=s=${width}x${height}:c0=${c0}:c1=${c1}:nb_colors=2:seed=${seed}:speed=0.01`,
    '-frames:v', '1', ...extra, target(path),
  ]);
}

// ---- /emoji: the monochrome icon catalogue ----

const EMOJI = [
  'accessibility', 'alarm-clock', 'ambulance', 'anchor', 'angry', 'annoyed', 'apple', 'award', 'badge-dollar-sign',
  'badge-info', 'biceps-flexed', 'brain', 'bus', 'carrot', 'check-check', 'check', 'chevron-down', 'chevron-up',
  'cigarette', 'circle-small', 'circle-star', 'circle-x', 'circle', 'clock', 'ellipsis-vertical', 'encrypted', 'expand',
  'files', 'flame', 'forward', 'frown', 'gem', 'ghost', 'hand-helping', 'handshake', 'heart-crack', 'heart', 'image',
  'laugh', 'lock-keyhole-open', 'lock-keyhole', 'log-out', 'message-circle', 'mic', 'minus', 'paperclip', 'pause',
  'phone-call', 'phone', 'pin-off', 'pin', 'play', 'plus', 'refresh-cw', 'reply', 'search', 'send-horizontal', 'settings',
  'shield-check', 'skull', 'smile', 'square-check', 'square-kanban', 'sticker', 'thumbs-down', 'thumbs-up', 'trash-2',
  'user-minus', 'user-plus', 'vault', 'x',
  // Boards: due dates, and the handle that drags a checklist item.
  'calendar', 'grip-vertical',
];

const OWN_EMOJI = {
  // A lock over a stream of bits: the conversation kind whose traffic is sealed.
  encrypted: icon(
    '<rect x="5" y="11" width="14" height="10" rx="2"/><path d="M8 11V8a4 4 0 0 1 8 0v3"/><path d="M9 16h.01M12 16h.01M15 16h.01"/>',
  ),
};

for (const name of EMOJI) write(`emoji/${name}.svg`, OWN_EMOJI[name] ?? lucide_icon(name));

// ---- /icons ----

const ICON_LUCIDE = {
  'at-sign.svg': 'at-sign',
  'bell-dot.svg': 'bell-dot',
  'bell-off.svg': 'bell-off',
  'bell-ring.svg': 'bell-ring',
  'ellipsis.svg': 'ellipsis',
  'eye-off.svg': 'eye-off',
  'folder-closed.svg': 'folder-closed',
  'hourglass.svg': 'hourglass',
  'pencil.svg': 'pencil',
  'sparkles.svg': 'sparkles',
};
for (const [file, name] of Object.entries(ICON_LUCIDE)) write(`icons/${file}`, lucide_icon(name));

write('icons/at-sigh-bold.svg', icon('<circle cx="12" cy="12" r="4" stroke-width="3"/><path d="M16 8v5a3 3 0 0 0 6 0v-1a10 10 0 1 0-4 8" stroke-width="3"/>'));
write('icons/circle_plus_main.svg', icon('<circle cx="12" cy="12" r="10"/><path d="M8 12h8M12 8v8"/>'));
write('icons/messages_main.svg', icon('<path d="M14 9a2 2 0 0 1-2 2H6l-4 4V4a2 2 0 0 1 2-2h8a2 2 0 0 1 2 2z"/><path d="M18 9h2a2 2 0 0 1 2 2v11l-4-4h-6a2 2 0 0 1-2-2v-1"/>'));
write('icons/plus_note.svg', icon('<path d="M14 3H6a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V9z"/><path d="M14 3v6h6M12 12v6M9 15h6"/>'));
write('icons/users_main.svg', icon('<path d="M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2"/><circle cx="9" cy="7" r="4"/><path d="M22 21v-2a4 4 0 0 0-3-3.9M16 3.1a4 4 0 0 1 0 7.8"/>'));
const faviconSvg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><rect width="64" height="64" rx="12" fill="#000"/><g transform="translate(9 9) scale(0.434)"><path d="${ZEV_SYMBOL}" fill="none" stroke="${ACCENT}" stroke-width="7" stroke-linejoin="round"/></g></svg>\n`;
write('icons/favicon.svg', faviconSvg);
write('icons/maskable-master.svg', `${app_icon_svg(512, { maskable: true })}\n`);

for (const size of [72, 96, 128, 144, 152, 192, 512]) raster(app_icon_svg(size), `icons/icon-${size}x${size}.png`);
raster(app_icon_svg(192, { maskable: true }), 'icons/icon-192x192-maskable.png');
raster(app_icon_svg(512, { maskable: true }), 'icons/icon-512x512-maskable.png');
raster(app_icon_svg(180, { round: false }), 'icons/apple-touch-icon.png');
raster(app_icon_svg(16), 'icons/favicon-16x16.png');
raster(app_icon_svg(32), 'icons/favicon-32x32.png');
raster(app_icon_svg(48), 'icons/favicon.ico');
raster(app_icon_svg(256), 'icons/icon-256-notify.png');
raster(app_icon_svg(96, { colour: '#ffffff', background: null }), 'icons/icon-badge-monochrome-96.png');
raster(
  `<svg xmlns="http://www.w3.org/2000/svg" width="360" height="116" viewBox="0 0 90 29"><rect width="90" height="29" fill="#000"/><path d="${ZEV_WORDMARK}" fill="none" stroke="${ACCENT}" stroke-width="1.6" stroke-linejoin="round"/></svg>`,
  'icons/service-logo.png',
);

// ---- /icons_image: aspect ratios and picture actions of the studio ----

function ratio_icon(w, h) {
  const scale = 18 / Math.max(w, h);
  const width = w * scale;
  const height = h * scale;
  return icon(`<rect x="${(24 - width) / 2}" y="${(24 - height) / 2}" width="${width}" height="${height}" rx="1.5"/>`);
}
for (const [w, h] of [[16, 9], [1, 1], [21, 9], [2, 3], [3, 2], [3, 4], [4, 3], [4, 5], [5, 4], [9, 16]]) {
  write(`icons_image/${w}x${h}.svg`, ratio_icon(w, h));
}
write('icons_image/image-up.svg', lucide_icon('image-up'));
write('icons_image/wand-sparkles.svg', lucide_icon('wand-sparkles'));

// ---- /icons_new ----

const NEW_LUCIDE = {
  'arrow-down-to-line.svg': 'arrow-down-to-line',
  'arrow-up-from-line.svg': 'arrow-up-from-line',
  'banknote-arrow-up 1.svg': 'banknote-arrow-up',
  'bold.svg': 'bold',
  'download.svg': 'download',
  'file-plus-corner.svg': 'file-plus-corner',
  'file-search-corner.svg': 'file-search-corner',
  'file.svg': 'file',
  'globe.svg': 'globe',
  'history.svg': 'history',
  'image-upload.svg': 'image-up',
  'italic.svg': 'italic',
  'layout-list.svg': 'layout-list',
  'library-big.svg': 'library-big',
  'lightbulb.svg': 'lightbulb',
  'link.svg': 'link',
  'list-filter.svg': 'list-filter',
  'list-tree.svg': 'list-tree',
  'panel-right-close.svg': 'panel-right-close',
  'panel-right-open.svg': 'panel-right-open',
  'redo-2.svg': 'redo-2',
  'repeat.svg': 'repeat',
  'strikethrough.svg': 'strikethrough',
  'underline.svg': 'underline',
  'undo-2.svg': 'undo-2',
  'zap.svg': 'zap',
};
for (const [file, name] of Object.entries(NEW_LUCIDE)) write(`icons_new/${file}`, lucide_icon(name));

write('icons_new/a-square.svg', icon('<rect x="3" y="3" width="18" height="18" rx="2"/><path d="M8.5 17l3.5-10 3.5 10M9.8 13.5h4.4"/>'));
write('icons_new/brain_vessa.svg', icon('<path d="M12 5a3 3 0 1 0-5.9.8A4 4 0 0 0 4 13a4 4 0 0 0 6 5.2V5"/><path d="M12 5a3 3 0 1 1 5.9.8A4 4 0 0 1 20 13a4 4 0 0 1-6 5.2"/><circle cx="15" cy="11" r="1.5"/>'));
write('icons_new/list_filter_vesa.svg', icon('<path d="M3 6h18M6 12h12M10 18h4"/><circle cx="20" cy="18" r="1.5"/>'));
write('icons_new/pencil_edited.svg', icon('<path d="M17 3a2.8 2.8 0 1 1 4 4L7.5 20.5 2 22l1.5-5.5z"/><path d="M15 5l4 4M13 22h8"/>'));
write('icons_new/star_2.svg', icon('<path d="M12 2l2.9 6.6 7.1.6-5.4 4.7 1.6 7.1L12 17.3 5.8 21l1.6-7.1L2 9.2l7.1-.6z"/>'));
write('icons_new/thrash_block.svg', icon('<path d="M3 6h18M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2M19 6l-1 14a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2L5 6"/><path d="M10 11v6M14 11v6"/>'));
write('icons_new/zap_vessa.svg', icon('<path d="M13 2L4 14h7l-1 8 9-12h-7z"/><circle cx="19" cy="4" r="1.5"/>'));
write('icons_new/virt_symbol.svg', icon('<path d="M4 4l8 16 8-16"/><path d="M8 4h8"/>'));
// Plain letter marks for the two sign-in providers (not their trademarks).
write('icons_new/google.svg', icon('<circle cx="12" cy="12" r="10"/><path d="M16.5 9.5A5 5 0 1 0 17 13h-5"/>'));
write('icons_new/yandex.svg', icon('<circle cx="12" cy="12" r="10"/><path d="M13 18V6h-1.5a3.5 3.5 0 0 0 0 7H13M10 18l3-5"/>'));
write('icons_new/logo_new.svg', `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 90 29" fill="none"><path d="${ZEV_WORDMARK}" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round" vector-effect="non-scaling-stroke"/></svg>\n`);
write('icons_new/main-512.svg', `${app_icon_svg(512)}\n`);
write('icons_new/favicon.svg', faviconSvg);
raster(app_icon_svg(512, { maskable: true }), 'icons_new/512-maskable.png');
raster(app_icon_svg(16), 'icons_new/favicon-16.png');
raster(app_icon_svg(32), 'icons_new/favicon-32.png');
raster(app_icon_svg(152), 'icons_new/icon-152.png');
raster(app_icon_svg(512), 'icons_new/main-512.png');

// ---- /pelmar: the second edition's site ----

const pelmarIcon = (size, options = {}) =>
  app_icon_svg(size, { path: PELMAR_SYMBOL, colour: PELMAR, background: '#fefbf0', ...options });
const pelmarSymbol = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 106 104" fill="none"><path d="${PELMAR_SYMBOL}" stroke="currentColor" stroke-width="6" stroke-linejoin="round" stroke-linecap="round"/></svg>\n`;
const pelmarText = (colour) =>
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 150 32" fill="none" stroke="${colour}" stroke-width="2.5" stroke-linejoin="round" stroke-linecap="round"><path d="M4 28V4h10a6 6 0 0 1 0 12H4M28 4h14M28 16h12M28 28h14M28 4v24M52 4v24h12M74 28V4l9 14 9-14v24M104 28l8-24 8 24M107 19h10M130 28V4h9a6 6 0 0 1 0 12h-9M138 16l8 12"/></svg>\n`;
write('pelmar/favicon.svg', `${pelmarIcon(64)}\n`);
write('pelmar/gem.svg', lucide_icon('gem'));
write('pelmar/user.svg', lucide_icon('user'));
write('pelmar/pelmar_symbol.svg', pelmarSymbol);
write('pelmar/pelmar_logo.svg', `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 260 104" fill="none"><path d="${PELMAR_SYMBOL}" stroke="${PELMAR}" stroke-width="6" stroke-linejoin="round" stroke-linecap="round"/><g transform="translate(104 36) scale(1)"><path d="M4 28V4h10a6 6 0 0 1 0 12H4M28 4h14M28 16h12M28 28h14M28 4v24M52 4v24h12M74 28V4l9 14 9-14v24M104 28l8-24 8 24M107 19h10M130 28V4h9a6 6 0 0 1 0 12h-9M138 16l8 12" stroke="#272b2e" stroke-width="2.5" stroke-linejoin="round" stroke-linecap="round"/></g></svg>\n`);
write('pelmar/pelmar_text.svg', pelmarText('#272b2e'));
write('pelmar/logo_gray.svg', pelmarText('#8e8f8b'));
write('pelmar/logo_white.svg', pelmarText('#ffffff'));
raster(pelmarIcon(180, { round: false }), 'pelmar/apple-touch-icon.png');
raster(pelmarIcon(16), 'pelmar/favicon-16.png');
raster(pelmarIcon(32), 'pelmar/favicon-32.png');
raster(pelmarIcon(16), 'pelmar/favicon16.png');
raster(pelmarIcon(32), 'pelmar/favicon_32.png');
raster(pelmarIcon(192), 'pelmar/icon-192x192.png');
raster(pelmarIcon(512), 'pelmar/icon-512x512.png');
raster(pelmarIcon(512, { maskable: true }), 'pelmar/icon-512x512-maskable.png');
raster(pelmarIcon(512), 'pelmar/logo_512.png');
raster(pelmarIcon(1024), 'pelmar/logo_1024.png', ['-compression_level', '9']);
gradient('pelmar/og.png', 600, 315, '0xfefbf0', '0xf07d37', 3);
gradient('pelmar/OG_large.png', 1200, 630, '0xfefbf0', '0xe38d58', 5);
gradient('pelmar/vessa_landing_hr.png', 640, 360, '0xfefbf0', '0xf6d3bf', 7);
gradient('pelmar/vessa_landing_hr.webp', 640, 360, '0xfefbf0', '0xf6d3bf', 7, ['-c:v', 'libwebp', '-quality', '70']);
for (let i = 1; i <= 8; i += 1) {
  gradient(`pelmar/vessa_screenshot_${i}.jpg`, 360, 640, '0xfefbf0', i % 2 ? '0xf07d37' : '0x80bfd0', 10 + i, ['-q:v', '8']);
}
gradient('pelmar/vessa_screenshot_3.webp', 360, 640, '0xfefbf0', '0xf07d37', 13, ['-c:v', 'libwebp', '-quality', '60']);
write(
  'pelmar/README.md',
  '# Pelmar site media\n\nIcons, logos and preview pictures of the second edition\'s pages. Every file here is drawn or\ngenerated by the project (`src/shell/media/generate-public-media.mjs`); the logos use the\nedition\'s accent #f07d37 on #fefbf0.\n',
);

// ---- /avatars: the service's AI bots and the second edition's persona ----

const AVATARS = [
  ['vessa.jpg', '0xf07d37', '0xfefbf0', 21],
  ['vessa_ava.jpg', '0xe38d58', '0xfefbf0', 22],
  ['vessa_studio.jpg', '0xf07d37', '0x80e39f', 23],
  ['virt.jpg', '0x161618', '0xa1a1a6', 24],
  ['virt_2.jpg', '0x161618', '0x7ba3d4', 25],
  ['virt_sigma.jpg', '0x161618', '0x9af65c', 26],
];
for (const [file, c0, c1, seed] of AVATARS) gradient(`avatars/${file}`, 256, 256, c0, c1, seed, ['-q:v', '6']);

// ---- top-level picture and the wallpaper ----

gradient('0_ai.jpg', 512, 512, '0x161618', '0x9af65c', 31, ['-q:v', '7']);
gradient('themes/xp-wallpaper.png', 640, 400, '0x2c6ea3', '0x7ead3f', 32);

// ---- /stickers ----

const sticker = (body, background = 'none') =>
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128"><rect width="128" height="128" rx="24" fill="${background}"/>${body}</svg>\n`;
const face = (mouth, eyes, fill) =>
  sticker(
    `<circle cx="64" cy="64" r="48" fill="${fill}" stroke="#272b2e" stroke-width="4"/>${eyes}<path d="${mouth}" fill="none" stroke="#272b2e" stroke-width="5" stroke-linecap="round"/>`,
  );
const openEyes = '<circle cx="48" cy="54" r="6" fill="#272b2e"/><circle cx="80" cy="54" r="6" fill="#272b2e"/>';
const DEFAULT_STICKERS = {
  cool: face('M44 80q20 14 40 0', '<path d="M30 50h68v8q-6 12-18 8l-8-8h-8l-8 8q-12 4-18-8z" fill="#272b2e"/>', '#f4b35d'),
  heart: sticker('<path d="M64 104S20 78 20 48a22 22 0 0 1 44-6 22 22 0 0 1 44 6c0 30-44 56-44 56z" fill="#e56565" stroke="#272b2e" stroke-width="4" stroke-linejoin="round"/>'),
  sleep: face('M52 84h24', '<path d="M40 56q8 6 16 0M72 56q8 6 16 0" fill="none" stroke="#272b2e" stroke-width="4" stroke-linecap="round"/><path d="M92 20h14l-14 14h14" fill="none" stroke="#7aa0c8" stroke-width="4" stroke-linejoin="round"/>', '#c7c7c9'),
  think: face('M50 84q14-6 28 0', `${openEyes}<path d="M88 96a10 10 0 1 1 10-10" fill="none" stroke="#272b2e" stroke-width="4"/>`, '#e5b06f'),
  thumbs: sticker('<path d="M40 58h-16v46h16zM40 60l18-34q10 0 10 12v14h30q8 2 6 12l-8 30q-2 6-8 6H40" fill="#f4b35d" stroke="#272b2e" stroke-width="4" stroke-linejoin="round"/>'),
  wave: sticker('<path d="M44 108q-18-14-16-36l4-30q2-6 8-4t6 8l2 22V28q0-8 8-8t8 8v30V20q0-8 8-8t8 8v38V28q0-8 8-8t8 8v48q0 24-20 34z" fill="#f4b35d" stroke="#272b2e" stroke-width="4" stroke-linejoin="round"/><path d="M100 30q8 8 6 20M110 22q12 12 8 30" fill="none" stroke="#7aa0c8" stroke-width="4" stroke-linecap="round"/>'),
};
for (const [name, svg] of Object.entries(DEFAULT_STICKERS)) write(`stickers/tavrick_default/${name}.svg`, svg);

const Y2K = '#9af65c';
const y2k = (body) => sticker(`<g fill="none" stroke="${Y2K}" stroke-width="4" stroke-linejoin="round" stroke-linecap="round">${body}</g>`, '#0f0f11');
const star = (cx, cy, r, inner = r * 0.42, points = 5) => {
  const parts = [];
  for (let i = 0; i < points * 2; i += 1) {
    const radius = i % 2 ? inner : r;
    const angle = (Math.PI * i) / points - Math.PI / 2;
    parts.push(`${(cx + radius * Math.cos(angle)).toFixed(1)} ${(cy + radius * Math.sin(angle)).toFixed(1)}`);
  }
  return `M${parts.join('L')}Z`;
};
const heartPath = 'M64 104S22 78 22 50a20 20 0 0 1 42-8 20 20 0 0 1 42 8c0 28-42 54-42 54z';
const globe = '<circle cx="64" cy="64" r="40"/><path d="M24 64h80M64 24q-24 40 0 80M64 24q24 40 0 80"/>';
const Y2K_STICKERS = {
  100: y2k('<path d="M22 44l10-6v52M50 64a12 22 0 1 0 24 0a12 22 0 1 0-24 0M82 64a12 22 0 1 0 24 0a12 22 0 1 0-24 0"/><path d="M20 100h88"/>'),
  circles: y2k('<circle cx="64" cy="64" r="44"/><circle cx="64" cy="64" r="30"/><circle cx="64" cy="64" r="16"/>'),
  cloud: y2k('<path d="M36 92a18 18 0 0 1 0-36 24 24 0 0 1 46-8 20 20 0 0 1 12 44z"/>'),
  comet: y2k(`<path d="${star(86, 42, 18)}"/><path d="M72 56L20 108M64 48L24 88M80 64L40 104"/>`),
  dot: y2k('<circle cx="64" cy="64" r="20" fill="#9af65c"/>'),
  earth: y2k(globe),
  earthinchains: y2k(`${globe}<path d="M16 100h20M44 100h20M72 100h20M100 100h12" stroke-width="8"/>`),
  earthwired: y2k(`${globe}<path d="M64 104v16M20 120h88M40 120v-6M88 120v-6"/>`),
  flower: y2k('<circle cx="64" cy="64" r="10"/><circle cx="64" cy="36" r="16"/><circle cx="64" cy="92" r="16"/><circle cx="36" cy="64" r="16"/><circle cx="92" cy="64" r="16"/>'),
  flower_2: y2k('<circle cx="64" cy="64" r="12"/><path d="M64 20q14 22 0 32q-14-10 0-32M64 108q14-22 0-32q-14 10 0 32M20 64q22-14 32 0q-10 14-32 0M108 64q-22-14-32 0q10 14 32 0"/>'),
  heart_3: y2k(`<path d="${heartPath}"/>`),
  heart_4: y2k(`<path d="${heartPath}" fill="#9af65c"/><path d="M44 52q0-10 10-12"/>`),
  hearth: y2k(`<path d="${heartPath}"/><path d="M48 60h32M64 44v32"/>`),
  hearth_2: y2k(`<path d="${heartPath}"/><path d="${heartPath}" transform="translate(32 32) scale(0.5)"/>`),
  star: y2k(`<path d="${star(64, 66, 46)}"/>`),
  star_hollow: y2k(`<path d="${star(64, 66, 46)}"/><path d="${star(64, 66, 24)}"/>`),
  star_inline: y2k(`<path d="${star(64, 66, 46)}"/><path d="M64 20v92M20 52h88"/>`),
  stars: y2k(`<path d="${star(44, 48, 24)}"/><path d="${star(88, 88, 18)}"/><path d="${star(94, 30, 10)}"/>`),
  starsplash: y2k(`<path d="${star(64, 64, 50, 30, 12)}"/>`),
  symbol_01: y2k(`<g transform="translate(16 16) scale(0.9)"><path d="${ZEV_SYMBOL}"/></g>`),
  thin_star: y2k(`<path d="${star(64, 64, 52, 8, 4)}" stroke-width="2.5"/>`),
};
for (const [name, svg] of Object.entries(Y2K_STICKERS)) write(`stickers/tavrick_Y2K/${name}.svg`, svg);

// ---- /sounds: short tones, AAC in MP4 ----

const SOUNDS = {
  'Notification.m4a': ['0.35*sin(2*PI*660*t)*exp(-7*t)+0.3*sin(2*PI*990*t)*exp(-9*(t-0.12))*gt(t,0.12)', 0.45],
  'MessageIn.m4a': ['0.35*sin(2*PI*880*t)*exp(-14*t)', 0.22],
  'MessageSent.m4a': ['0.3*sin(2*PI*(520+900*t)*t)*exp(-16*t)', 0.18],
  'UploadSuccess.m4a': ['0.3*sin(2*PI*523*t)*exp(-10*t)+0.3*sin(2*PI*784*t)*exp(-10*(t-0.1))*gt(t,0.1)', 0.35],
  'Error.m4a': ['0.3*sin(2*PI*220*t)*exp(-6*t)+0.2*sin(2*PI*233*t)*exp(-6*t)', 0.3],
};
for (const [file, [expr, seconds]] of Object.entries(SOUNDS)) {
  ffmpeg([
    '-f', 'lavfi', '-i', `aevalsrc='${expr}':s=44100:d=${seconds}`,
    '-ac', '1', '-c:a', 'aac', '-b:a', '48k', '-movflags', '+faststart', '-f', 'mp4', target(`sounds/${file}`),
  ]);
}

rmSync(scratch, { recursive: true, force: true });
