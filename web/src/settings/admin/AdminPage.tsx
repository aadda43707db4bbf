// The administrator console at "/admin": statistics, users, news, the AI bot's messages,
// premium credits, registration links and the administrators. Linked from nowhere.
import './AdminPage.css';
import { AdminAiDmSection, AdminCreditsSection, AdminInviteSection, AdminNewsSection } from './AdminActionSections';
import { AdminHeader } from './AdminHeader';
import { AdminAdminsSection, AdminUsersSection } from './AdminListSections';
import { AdminAiSection, AdminOverviewSection } from './AdminOverviewSection';
import { useAdminConsole } from './useAdminConsole';

export default function AdminPage() {
  const admin = useAdminConsole();
  return (
    <main className="admin-page" data-screen="admin" data-testid="admin-page" data-access={admin.access} data-busy={admin.isBusy ? 'true' : 'false'}>
      <AdminHeader console={admin} />
      {admin.isAuthorized && (
        <>
          {admin.overview && <AdminOverviewSection overview={admin.overview} />}
          {admin.overview && <AdminAiSection overview={admin.overview} />}
          <AdminNewsSection console={admin} />
          <AdminAdminsSection console={admin} onChanged={admin.reloadAdmins} />
          <AdminAiDmSection console={admin} />
          <AdminCreditsSection console={admin} />
          <AdminInviteSection console={admin} onCreated={admin.reloadOverview} />
          {admin.users && <AdminUsersSection console={admin} page={admin.users} />}
        </>
      )}
    </main>
  );
}
