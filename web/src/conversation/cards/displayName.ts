// A file name as the card shows it. Bidirectional controls in a name can make "x\u202Efdp.exe"
// read as "xexe.pdf"; the shown name drops them so it reads as it is.
const BIDI_CONTROLS = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/g;

export function display_file_name(name: string): string {
  return name.replace(BIDI_CONTROLS, '');
}
