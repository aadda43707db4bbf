import { ScreenPlaceholder } from './ScreenPlaceholder';

export default function AdminPage() {
  return <ScreenPlaceholder title="Администрирование" screen="admin" />;
}
