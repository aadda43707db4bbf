// Files dropped anywhere on the conversation go where the composer would put them.
import { useState, type DragEvent } from 'react';
import type { ChatServices } from '../core';
import { route_files } from '../composer/fileRouting';

const has_files = (event: DragEvent) => Array.from(event.dataTransfer.types).includes('Files');

export function useFileDrop(isEnabled: boolean, isUploading: boolean, services: Partial<ChatServices>) {
  const [isDragOver, setDragOver] = useState(false);
  if (!isEnabled) return { isDragOver: false, handlers: {} };
  return {
    isDragOver,
    handlers: {
      // The composer takes drops on itself first; those arrive here already handled.
      onDragOver: (event: DragEvent) => {
        if (event.defaultPrevented || !has_files(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
        setDragOver(true);
      },
      onDragLeave: (event: DragEvent) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDragOver(false);
      },
      onDrop: (event: DragEvent) => {
        setDragOver(false);
        if (event.defaultPrevented || !has_files(event)) return;
        event.preventDefault();
        const route = route_files(Array.from(event.dataTransfer.files), { supportsAttachments: true, isUploading });
        if (route.kind === 'images') void services.pickChatImage?.(route.files);
        else if (route.kind === 'preview') void services.pickChatImage?.(route.file);
        else if (route.kind === 'file') void services.pickChatFile?.(route.file);
      },
    },
  };
}
