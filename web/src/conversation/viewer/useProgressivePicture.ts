import { useEffect, useState } from 'react';

export type ProgressivePicture = {
  shownUrl: string;
  isLoading: boolean;
  natural: { width: number; height: number } | null;
};

/** Shows the preview at once and swaps in the full picture once it has loaded in the background. */
export function useProgressivePicture(fullUrl: string, previewUrl: string | null | undefined): ProgressivePicture {
  const [picture, setPicture] = useState<ProgressivePicture>(() => ({
    shownUrl: previewUrl || fullUrl,
    isLoading: !!previewUrl && previewUrl !== fullUrl,
    natural: null,
  }));
  useEffect(() => {
    let isCurrent = true;
    setPicture((current) => ({
      shownUrl: previewUrl || current.shownUrl || fullUrl,
      isLoading: true,
      natural: null,
    }));
    const image = new Image();
    image.decoding = 'async';
    image.onload = () => {
      if (isCurrent) setPicture({ shownUrl: fullUrl, isLoading: false, natural: { width: image.naturalWidth, height: image.naturalHeight } });
    };
    image.onerror = () => {
      if (isCurrent) setPicture((current) => ({ ...current, isLoading: false }));
    };
    image.src = fullUrl;
    return () => {
      isCurrent = false;
      image.onload = null;
      image.onerror = null;
    };
  }, [fullUrl, previewUrl]);
  return picture;
}
