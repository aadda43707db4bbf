// The shell's platform report: once each time it becomes signed in and authenticated on the
// real-time channel, so again after every re-authentication and for every new user.
import { useEffect } from 'react';
import { report_client_platform } from '../../session';
import { current_platform, type Platform } from '../../shell';

export function useClientPlatformReport(
  userId: string | null,
  socketLoggedIn: boolean,
  report: (platform: Platform) => Promise<void> = report_client_platform,
): void {
  useEffect(() => {
    if (userId !== null && socketLoggedIn) void report(current_platform());
  }, [userId, socketLoggedIn, report]);
}
