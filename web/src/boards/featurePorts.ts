// What the board screens ask of the chat, as ports (shell/featurePorts.ts): message text for card
// descriptions, the picture viewer and file saving for card attachments.
import type { ComponentType } from 'react';

declare module '../shell/featurePorts' {
  interface FeaturePorts {
    /** Message text as the chat shows it: links, line breaks, emoji. */
    MessageText: ComponentType<{ text: string }>;
    /** A picture full-screen, with its save button. */
    CardImageViewer: ComponentType<{ url: string; name: string; onClose(): void }>;
    /** Saves the file behind a URL under a name, as the platform saves files. */
    saveFileFromUrl(url: string, fileName: string): Promise<unknown>;
  }
}

export {};
