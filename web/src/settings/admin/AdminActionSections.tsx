// The sections that send or give: news and changelogs, the AI bot's message, premium credits
// and registration links. Each keeps its own fields and result line.
import { useState } from 'react';
import {
  ai_dm_result_text,
  credits_result_text,
  detailed_error_text,
  error_text,
  invite_result_text,
  news_result_text,
  normalize_name,
  read_credits,
  MAX_CREDITS,
} from './adminState';
import type { AdminConsole } from './useAdminConsole';

type SectionProps = { console: AdminConsole };

function Result({ text, testId }: { text: string | null; testId: string }) {
  if (!text) return null;
  return (
    <p className="admin-page__result" data-testid={testId}>
      {text}
    </p>
  );
}

export function AdminNewsSection({ console: admin }: SectionProps) {
  const [text, setText] = useState('');
  const [testName, setTestName] = useState('');
  const [result, setResult] = useState<string | null>(null);
  const isBlank = text.trim() === '';

  const send = async (toUsername: string | null) => {
    const typed = toUsername === null ? '' : normalize_name(toUsername);
    const answer = await admin.runAction('/api/admin/news-send', toUsername === null ? { text } : { text, to_username: typed });
    if (!answer) return;
    if (!answer.ok) {
      admin.showError(error_text(answer.data, 'news-send', answer.status));
      return;
    }
    setResult(news_result_text(answer.data, typed));
    if (!answer.data.test) setText('');
  };

  return (
    <section className="admin-page__section" data-testid="admin-news">
      <h2 className="admin-page__heading">Новости / Ченджлог</h2>
      <p className="admin-page__note">DM от @tavrick_service всем пользователям. Используйте «Тест» чтобы сначала отправить только себе.</p>
      <textarea
        className="admin-page__input admin-page__textarea"
        rows={6}
        placeholder="Текст новости или ченджлога…"
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      <div className="admin-page__row">
        <button type="button" className="admin-page__button" disabled={admin.isBusy || isBlank} onClick={() => void send(null)}>
          Разослать всем
        </button>
        <span className="admin-page__dim">или тест:</span>
        <input className="admin-page__input" placeholder="username" value={testName} onChange={(event) => setTestName(event.target.value)} />
        <button
          type="button"
          className="admin-page__button"
          disabled={admin.isBusy || isBlank || testName.trim() === ''}
          onClick={() => void send(testName)}
        >
          Тест
        </button>
      </div>
      <Result text={result} testId="admin-news-result" />
    </section>
  );
}

export function AdminAiDmSection({ console: admin }: SectionProps) {
  const [name, setName] = useState('');
  const [text, setText] = useState('');
  const [result, setResult] = useState<string | null>(null);

  const send = async () => {
    const typed = normalize_name(name);
    const answer = await admin.runAction('/api/admin/ai-dm-send', { username: typed, text });
    if (!answer) return;
    if (!answer.ok) {
      admin.showError(detailed_error_text(answer.data, 'ai-dm-send', answer.status));
      return;
    }
    setResult(ai_dm_result_text(answer.data, typed));
    setText('');
  };

  return (
    <section className="admin-page__section" data-testid="admin-ai-dm">
      <h2 className="admin-page__heading">Сообщение от Вирт ¤ (DM)</h2>
      <p className="admin-page__note">Уходит в обычный чат пользователя с @tavrick_ai, как исходящее сообщение бота. Текст без разметки.</p>
      <input className="admin-page__input" placeholder="username (без @)" value={name} onChange={(event) => setName(event.target.value)} />
      <textarea className="admin-page__input admin-page__textarea" rows={5} value={text} onChange={(event) => setText(event.target.value)} />
      <div className="admin-page__row">
        <button
          type="button"
          className="admin-page__button"
          disabled={admin.isBusy || name.trim() === '' || text.trim() === ''}
          onClick={() => void send()}
        >
          Отправить
        </button>
      </div>
      <Result text={result} testId="admin-ai-dm-result" />
    </section>
  );
}

export function AdminCreditsSection({ console: admin }: SectionProps) {
  const [name, setName] = useState('');
  const [amountText, setAmountText] = useState('');
  const [result, setResult] = useState<string | null>(null);

  const give = async () => {
    const amount = read_credits(amountText);
    if (amount === null) {
      admin.showError('Укажите целое число кредитов ≥ 1');
      return;
    }
    const typed = normalize_name(name);
    const answer = await admin.runAction('/api/admin/ai-premium-credits', { username: typed, credits: amount });
    if (!answer) return;
    if (!answer.ok) {
      admin.showError(detailed_error_text(answer.data, 'ai-premium-credits', answer.status));
      return;
    }
    setResult(credits_result_text(answer.data, typed, amount));
    setAmountText('');
  };

  return (
    <section className="admin-page__section" data-testid="admin-credits">
      <h2 className="admin-page__heading">Премиум-кредиты ¤ (DM)</h2>
      <p className="admin-page__note">
        Начисление на баланс пользователя (расходуется в чате с Вирт ¤ поверх бесплатной квоты). За одно нажатие — не больше
        1{'\u00a0'}000{'\u00a0'}000.
      </p>
      <div className="admin-page__row">
        <input className="admin-page__input" placeholder="username (без @)" value={name} onChange={(event) => setName(event.target.value)} />
        <input
          className="admin-page__input admin-page__input--number"
          type="number"
          min={1}
          max={MAX_CREDITS}
          placeholder="100"
          value={amountText}
          onChange={(event) => setAmountText(event.target.value)}
        />
        <button
          type="button"
          className="admin-page__button"
          disabled={admin.isBusy || name.trim() === '' || read_credits(amountText) === null}
          onClick={() => void give()}
        >
          Начислить
        </button>
      </div>
      <Result text={result} testId="admin-credits-result" />
    </section>
  );
}

export function AdminInviteSection({ console: admin, onCreated }: SectionProps & { onCreated: () => void }) {
  const [comment, setComment] = useState('');
  const [result, setResult] = useState<string | null>(null);

  const create = async () => {
    const trimmed = comment.trim();
    const answer = await admin.runAction('/api/admin/registration-invites', trimmed ? { comment: trimmed } : {});
    if (!answer) return;
    if (!answer.ok) {
      admin.showError(error_text(answer.data, 'invite', answer.status));
      return;
    }
    setResult(invite_result_text(answer.data));
    onCreated();
  };

  return (
    <section className="admin-page__section" data-testid="admin-invite">
      <h2 className="admin-page__heading">Ссылка на регистрацию</h2>
      <div className="admin-page__row">
        <input
          className="admin-page__input"
          placeholder="Комментарий (опционально)"
          aria-label="Комментарий (опционально)"
          value={comment}
          onChange={(event) => setComment(event.target.value)}
        />
        <button type="button" className="admin-page__button" disabled={admin.isBusy} onClick={() => void create()}>
          Создать инвайт
        </button>
      </div>
      <Result text={result} testId="admin-invite-result" />
    </section>
  );
}
