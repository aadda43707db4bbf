// Reference pictures travel at most 1,024 px on their longer side; one that cannot be scaled
// (a format the browser does not decode) goes as it is.
import { downscale_image } from '../messaging';

export const REFERENCE_LONGEST_SIDE = 1024;

export async function prepare_reference(file: File): Promise<File> {
  try {
    return await downscale_image(file, REFERENCE_LONGEST_SIDE);
  } catch {
    return file;
  }
}

/** Appends each file, scaled down, as a "reference" part with its file name. */
export async function append_references(form: FormData, files: readonly File[]): Promise<void> {
  for (const file of files) {
    const prepared = await prepare_reference(file);
    form.append('reference', prepared, prepared.name);
  }
}
