import { ScreenPlaceholder } from './ScreenPlaceholder';

export default function GeneratorPage() {
  return <ScreenPlaceholder title="Стилизация аватара" screen="generator" />;
}
