import { useRef } from 'react';

/** The hidden file inputs of the attach menu; each is reset after a pick so a file can come again. */
export function useFileInputs(onFiles: (files: File[], source: 'images' | 'video' | 'file') => void) {
  const images = useRef<HTMLInputElement>(null);
  const video = useRef<HTMLInputElement>(null);
  const file = useRef<HTMLInputElement>(null);
  const inputs = (
    <>
      {(
        [
          [images, 'image/*', true, 'images'],
          [video, 'video/*', false, 'video'],
          [file, undefined, false, 'file'],
        ] as const
      ).map(([ref, accept, multiple, source]) => (
        <input
          key={source}
          ref={ref}
          type="file"
          hidden
          accept={accept}
          multiple={multiple}
          onChange={(event) => {
            const picked = Array.from(event.currentTarget.files ?? []);
            event.currentTarget.value = '';
            if (picked.length > 0) onFiles(picked, source);
          }}
        />
      ))}
    </>
  );
  return { inputs, open: { images: () => images.current?.click(), video: () => video.current?.click(), file: () => file.current?.click() } };
}
