// Ports that do nothing, for tests that compose a few features and mount the provider tree: the
// ports of the features they leave out are quiet instead of missing.
import type { FeaturePorts } from '../../shell';
import { compose_features, type FeatureRegistry } from '../featureRegistry';
import type { AppFeature } from '../../shell';

const noop = () => undefined;
const silentAlerts = { direct: noop, topic: noop };

export function quiet_ports(): FeaturePorts {
  return {
    useUnreadCountsRefresh: () => noop,
    useIncomingAlerts: () => silentAlerts,
    refreshTopicList: noop,
    scheduleMarkTopicRead: noop,
    topicNotifyMode: () => 'all',
  };
}

/** The given features composed, with quiet ports where none of them provides one. */
export function registry_of(features: readonly AppFeature[]): FeatureRegistry {
  const registry = compose_features(features, []);
  return { ...registry, ports: { ...quiet_ports(), ...registry.ports } };
}
