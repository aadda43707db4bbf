// Screens that later work fills in; each stands in its own chunk already, as the real page will.
type Props = { title: string; screen: string };

export function ScreenPlaceholder({ title, screen }: Props) {
  return (
    <main className="screen-placeholder" data-screen={screen}>
      <h1 className="screen-placeholder__title">{title}</h1>
      <p className="tag">ZEV</p>
    </main>
  );
}
