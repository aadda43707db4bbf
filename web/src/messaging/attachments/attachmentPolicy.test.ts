import { describe, expect, it } from 'vitest';
import {
  check_attachment_size,
  clean_attachment_name,
  clean_attachment_type,
  EMPTY_FILE_TEXT,
  file_extension,
  is_attachment_allowed,
  is_video_file,
  MAX_ATTACHMENT_BYTES,
  replace_extension,
  TOO_LARGE_TEXT,
} from './attachmentPolicy';
import { fit_within } from './imagePreparation';

describe('attachment policy', () => {
  const refusedExtensions = 'dll bat cmd com scr pif msi msp msc hta vbs vbe wsf wsh ps1 psm1 psd1 psc1 cpl reg lnk gadget app sh bash zsh fish'.split(' ');

  it.each(refusedExtensions)('refuses a .%s file whatever its type says', (extension) => {
    for (const type of ['', 'application/octet-stream', 'text/plain', 'image/png']) {
      expect(is_attachment_allowed(`report.${extension}`, type), type).toBe(false);
      expect(is_attachment_allowed(`REPORT.${extension.toUpperCase()}`, type), type).toBe(false);
    }
  });

  it.each([
    'application/x-msdownload',
    'application/x-msdos-program',
    'application/x-executable',
    'application/x-msi',
    'application/x-ms-shortcut',
    'application/x-sh',
    'application/x-shellscript',
    'text/javascript',
    'application/javascript',
    'application/x-javascript',
    'application/java-archive',
    'application/x-ms-installer',
    'application/vnd.microsoft.portable-executable',
    'text/javascript;charset=utf-8',
    'application/javascript1.5',
    ' TEXT/JAVASCRIPT ',
  ])('refuses a plain file typed %s', (type) => {
    expect(is_attachment_allowed('notes.txt', type)).toBe(false);
  });

  it.each([
    ['setup.exe', 'application/x-msdownload', true],
    ['setup.exe', 'application/vnd.microsoft.portable-executable', true],
    ['setup.exe', 'application/x-msdos-program', true],
    ['setup.exe', 'application/octet-stream', true],
    ['setup.exe', '', true],
    ['setup.exe', 'application/x-ms-installer', false],
    ['app.apk', 'application/vnd.android.package-archive', true],
    ['app.apk', 'application/java-archive', true],
    ['app.apk', 'application/octet-stream', true],
    ['app.apk', 'application/x-msdownload', false],
    ['lib.jar', 'application/java-archive', false],
    ['photo.png', 'image/png', true],
    ['page.html', 'text/html', true],
    ['archive.tar.gz', 'application/gzip', true],
    ['archive.tar.sh', 'application/gzip', false],
    ['script.sh.txt', 'text/plain', true],
    ['Makefile', '', true],
    ['trailing.', 'text/plain', true],
    ['.bashrc', 'text/plain', true],
    ['.sh', 'text/plain', false],
  ])('%s typed "%s" allowed: %s', (name, type, allowed) => {
    expect(is_attachment_allowed(name, type)).toBe(allowed);
  });

  it.each([
    ['a.b.c.PDF', 'pdf'],
    ['folder/sub.dir/file', null],
    ['C:\\Users\\x\\run.BAT', 'bat'],
    ['no-extension', null],
    ['dot-last.', null],
    ['.hidden', 'hidden'],
  ])('the extension of %s is %s', (name, extension) => {
    expect(file_extension(name)).toBe(extension);
  });

  it.each([
    ['../../etc/passwd', 'passwd'],
    ['..', 'file'],
    ['.', 'file'],
    ['   ', 'file'],
    ['a\u0000b\u0007c\u007f.txt', 'abc.txt'],
    ['C:\\temp\\<script>.txt', '<script>.txt'],
    ['x'.repeat(300) + '.txt', 'x'.repeat(200)],
  ])('cleans the name %j to %j', (name, cleaned) => {
    expect(clean_attachment_name(name)).toBe(cleaned);
  });

  it('keeps a declared type, cut to 128 characters, or falls back to octet-stream', () => {
    expect(clean_attachment_type('  image/png ')).toBe('image/png');
    expect(clean_attachment_type('')).toBe('application/octet-stream');
    expect(clean_attachment_type(undefined)).toBe('application/octet-stream');
    expect(clean_attachment_type('a/' + 'b'.repeat(500))).toHaveLength(128);
  });

  it.each([
    [1, null],
    [MAX_ATTACHMENT_BYTES - 1, null],
    [MAX_ATTACHMENT_BYTES, null],
    [MAX_ATTACHMENT_BYTES + 1, TOO_LARGE_TEXT],
    [0, EMPTY_FILE_TEXT],
  ])('a file of %i bytes: %s', (size, failure) => {
    if (failure) expect(() => check_attachment_size(size)).toThrow(failure);
    else expect(() => check_attachment_size(size)).not.toThrow();
  });

  it('takes videos by type or by extension', () => {
    expect(is_video_file('clip.bin', 'video/quicktime')).toBe(true);
    expect(is_video_file('clip.MOV', '')).toBe(true);
    expect(is_video_file('clip.mov.txt', 'text/plain')).toBe(false);
    expect(replace_extension('holiday.final.mov', 'mp4')).toBe('holiday.final.mp4');
    expect(replace_extension('video', 'mp4')).toBe('video.mp4');
  });
});

describe('image size for upload', () => {
  it.each([
    [800, 600, 800, 600],
    [4000, 1000, 1280, 320],
    [1000, 4000, 320, 1280],
    [1280, 1280, 1280, 1280],
    [100000, 1, 1280, 1],
  ])('%i x %i becomes %i x %i', (width, height, fitWidth, fitHeight) => {
    expect(fit_within(width, height, 1280)).toEqual({ width: fitWidth, height: fitHeight });
  });
});
