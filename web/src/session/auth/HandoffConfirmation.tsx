import { useEffect, useRef } from 'react';
import { OAUTH_TEXT, handoff_question_text } from './oauth/oauthTexts';
import { useAuth } from './authContext';
import './HandoffConfirmation.css';

/**
 * The browser's question before a desktop takes its session. Drawn above everything, since the
 * page may be signed in (main shell) or starting (boot overlay) when the provider sends it back.
 */
export function HandoffConfirmation() {
  const { handoffConfirmCode: code, answerHandoffConfirmation: answer } = useAuth();
  const cancelRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    // The safe answer takes the focus: Enter must not hand the session over by accident.
    if (code) cancelRef.current?.focus();
  }, [code]);
  if (!code) return null;
  const question = handoff_question_text(code);
  const [before, after] = question.split(code);
  return (
    <div className="handoff-confirm" role="presentation">
      <div className="handoff-confirm__card welcome-card" role="alertdialog" aria-modal="true" aria-label={question}>
        <p className="handoff-confirm__text">
          {before}
          <strong className="handoff-confirm__code">{code}</strong>
          {after}
        </p>
        <div className="handoff-confirm__actions">
          <button type="button" className="welcome-btn welcome-btn--primary" onClick={() => answer(true)}>
            {OAUTH_TEXT.confirm}
          </button>
          <button ref={cancelRef} type="button" className="welcome-btn welcome-btn--secondary" onClick={() => answer(false)}>
            {OAUTH_TEXT.cancel}
          </button>
        </div>
      </div>
    </div>
  );
}
