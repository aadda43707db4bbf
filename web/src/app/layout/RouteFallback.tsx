/** What stands in while a page or layout chunk loads, or while the page leaves for another origin. */
export function RouteFallback() {
  return <div className="route-fallback" data-testid="route-fallback" />;
}
