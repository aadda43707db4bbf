// "Администраторы" and "Пользователи": the lists the console loads.
import { useState } from 'react';
import { last_seen_text, uploads_total, users_paging, type AdminUsersPage } from './adminState';
import type { AdminConsole } from './useAdminConsole';

export function AdminAdminsSection({ console: admin, onChanged }: { console: AdminConsole; onChanged: () => void }) {
  const [name, setName] = useState('');
  const [line, setLine] = useState<{ text: string; isError: boolean } | null>(null);

  const change = async (action: 'grant' | 'revoke', username: string) => {
    try {
      const answer = await admin.callUnserialized(`/api/admin/admins/${action}`, { username });
      if (!answer.ok) {
        const code = typeof answer.data.error === 'string' ? answer.data.error : `admins ${answer.status}`;
        setLine({ text: `Ошибка: ${code}`, isError: true });
        return;
      }
      const shown = typeof answer.data.username === 'string' ? answer.data.username : username;
      setLine({ text: action === 'grant' ? `Права выданы @${shown}` : `Права отозваны у @${shown}`, isError: false });
      onChanged();
    } catch (failure) {
      setLine({ text: `Ошибка: ${failure instanceof Error ? failure.message : String(failure)}`, isError: true });
    }
  };

  const grant = () => {
    const username = name.trim();
    setName('');
    void change('grant', username);
  };

  return (
    <section className="admin-page__section" data-testid="admin-admins">
      <h2 className="admin-page__heading">Администраторы</h2>
      <ul className="admin-page__list">
        {admin.admins.map((row) => (
          <li key={row.id} className="admin-page__list-row">
            <span>@{row.username}</span> <span className="admin-page__dim">{row.email}</span>{' '}
            <button type="button" className="admin-page__button admin-page__button--small" onClick={() => void change('revoke', row.username)}>
              Отозвать
            </button>
          </li>
        ))}
      </ul>
      <div className="admin-page__row">
        <input className="admin-page__input" placeholder="username" value={name} onChange={(event) => setName(event.target.value)} />
        <button type="button" className="admin-page__button" disabled={name.trim() === ''} onClick={grant}>
          Выдать права
        </button>
      </div>
      {line && (
        <p className={line.isError ? 'admin-page__error' : 'admin-page__result'} data-testid="admin-admins-result">
          {line.text}
        </p>
      )}
    </section>
  );
}

export function AdminUsersSection({ console: admin, page }: { console: AdminConsole; page: AdminUsersPage }) {
  const paging = users_paging(page);
  const users = Array.isArray(page.users) ? page.users : [];
  return (
    <section className="admin-page__section" data-testid="admin-users">
      <h2 className="admin-page__heading">Пользователи</h2>
      <div className="admin-page__row">
        <span data-testid="admin-users-line">{paging.line}</span>
        <button
          type="button"
          className="admin-page__button"
          disabled={admin.isBusy || paging.isFirst}
          onClick={() => admin.loadUsers(paging.previousOffset)}
        >
          Назад
        </button>
        <button type="button" className="admin-page__button" disabled={admin.isBusy || paging.isLast} onClick={() => admin.loadUsers(paging.nextOffset)}>
          Вперёд
        </button>
      </div>
      <div className="admin-page__table-wrap">
        <table className="admin-page__table">
          <thead>
            <tr>
              <th>user</th>
              <th>email</th>
              <th>bot</th>
              <th>msg dm/ws/v/ai</th>
              <th>uploads</th>
              <th>last_seen</th>
            </tr>
          </thead>
          <tbody>
            {users.map((user) => (
              <tr key={user.id}>
                <td>@{user.username}</td>
                <td>{user.email}</td>
                <td>{user.is_bot ? 'yes' : ''}</td>
                <td>{[user.messages?.dm, user.messages?.workspace, user.messages?.vault, user.messages?.ai_user].join('/')}</td>
                <td>{uploads_total(user.uploads)}</td>
                <td>{last_seen_text(user.last_seen)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
