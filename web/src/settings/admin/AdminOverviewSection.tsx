// "Обзор" and "Нейросети (¤)": the service's counts as tiles.
import { blob_line, type AdminOverview } from './adminState';

type Tile = [label: string, value: string | number];

function Tiles({ tiles }: { tiles: Tile[] }) {
  return (
    <div className="admin-page__tiles">
      {tiles.map(([label, value]) => (
        <div key={label} className="admin-page__tile">
          <div className="admin-page__tile-label">{label}</div>
          <div className="admin-page__tile-value">{value}</div>
        </div>
      ))}
    </div>
  );
}

export function AdminOverviewSection({ overview }: { overview: AdminOverview }) {
  const { realtime, messages, uploads } = overview;
  return (
    <section className="admin-page__section" data-testid="admin-overview">
      <h2 className="admin-page__heading">Обзор</h2>
      <Tiles
        tiles={[
          ['Люди (не боты)', overview.human_users],
          ['Боты', overview.bot_users],
          ['Регистраций за 7 дн.', overview.registrations_last_7d],
          ['Онлайн (пользователей)', realtime?.online_users],
          ['WS соединений', realtime?.websocket_connections],
          ['Инвайтов в ожидании', overview.registration_invites_pending],
          ['DM сообщений', messages?.dm],
          ['Workspace сообщений', messages?.workspace],
          ['Vault сообщений', messages?.vault],
          ['AI сообщений (всего)', messages?.ai],
          ['Вложения (E2E blobs)', blob_line(uploads?.attachment_blobs)],
          ['DM blobs', blob_line(uploads?.dm_blobs)],
          ['Workspace blobs', blob_line(uploads?.workspace_blobs)],
          ['Vault blobs', blob_line(uploads?.vault_blobs)],
        ]}
      />
    </section>
  );
}

export function AdminAiSection({ overview }: { overview: AdminOverview }) {
  const ledger = overview.ai_dm_ledger;
  const decisions = overview.ai_router?.decisions_7d;
  if (!ledger && !overview.ai_router) return null;
  return (
    <section className="admin-page__section" data-testid="admin-ai">
      <h2 className="admin-page__heading">Нейросети (¤)</h2>
      <p className="admin-page__note">
        Кредиты — списания за ответы в чате с Вирт ¤, генерацию картинок и апскейл (Imagen). Роутер — решения дешёвой
        модели CHAT/ESCALATE перед полным агентом (7 дн.).
      </p>
      {ledger && (
        <>
          <h3 className="admin-page__subheading">Кредиты и медиа</h3>
          <Tiles
            tiles={[
              ['Кредитов за 24 ч', ledger.credits_spent_24h],
              ['Кредитов за 7 дн.', ledger.credits_spent_7d],
              ['Генераций картинок (HTTP), 7 дн.', ledger.image_gen_http_events_7d],
              ['Генераций картинок (чат ¤), 7 дн.', ledger.image_generations_via_bot_7d],
              ['Апскейл Imagen ×2, 7 дн.', ledger.image_upscale_7d?.x2],
              ['Апскейл Imagen ×3, 7 дн.', ledger.image_upscale_7d?.x3],
              ['Апскейл Imagen ×4, 7 дн.', ledger.image_upscale_7d?.x4],
            ]}
          />
        </>
      )}
      {decisions && (
        <>
          <h3 className="admin-page__subheading">Роутер DM</h3>
          <Tiles
            tiles={[
              ['Решений за 7 дн.', decisions.total],
              ['CHAT', decisions.chat],
              ['ESCALATE', decisions.escalate],
              ['Ошибки', decisions.error],
            ]}
          />
        </>
      )}
    </section>
  );
}
