// Copying a link or an id for the user. The answer says whether the clipboard took it, so each
// card can show its own confirmation or failure.
export async function copy_text(text: string): Promise<boolean> {
  try {
    const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
    if (!clipboard?.writeText) return false;
    await clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
