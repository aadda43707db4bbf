// The picture viewer as other screens lend it (a card's attachments): one picture, full-screen,
// with its save button.
import { save_file_from_url } from '../saving/saveFile';
import { LazyImageViewer } from './LazyImageViewer';

export function SavingImageViewer({ url, name, onClose }: { url: string; name: string; onClose(): void }) {
  return <LazyImageViewer isOpen fullUrl={url} onClose={onClose} onSave={() => save_file_from_url(url, name)} />;
}
