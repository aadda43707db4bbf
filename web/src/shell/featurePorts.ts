// What one part of the app asks of a feature it may not import. The part that asks declares the
// port where it uses it, by adding a member to FeaturePorts:
//
//   declare module '../shell/featurePorts' {
//     interface FeaturePorts {
//       /** Reloads a workspace's topic list. */
//       refreshTopicList(workspaceId: string): void;
//     }
//   }
//
// and exactly one feature provides it in its AppFeature (`provides: { refreshTopicList }`). A
// port whose name starts with "use" is a hook, called where hooks may be called. The app lists
// every port and refuses to start when one has no provider (app/featurePorts.ts), so a call
// across features is never a silent `undefined`.
import { strict_context } from './strictContext';

// Filled by the declarations of the parts that ask.
// eslint-disable-next-line @typescript-eslint/no-empty-object-type
export interface FeaturePorts {}

export type PortName = keyof FeaturePorts;

const [FeaturePortsContext, useFeaturePorts] = strict_context<FeaturePorts>('useFeaturePorts outside FeaturePortsProvider');

/** Hands the composed ports to the tree below it (the app at its root, tests with their fakes). */
export const FeaturePortsProvider = FeaturePortsContext.Provider;

export { useFeaturePorts };
