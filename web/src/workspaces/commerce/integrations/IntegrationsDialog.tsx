// The integrations of a workspace, for its owner (`integrations_dialog`): the bank and the cash
// register that the platform's manager connected, and the webhook bindings that bring shop orders
// and site forms into topics. Every failed call shows its text at the top and changes nothing else.
import { useState } from 'react';
import { DialogFrame } from '../../../ui';
import { BankSection } from './BankSection';
import { BindingsSection } from './BindingsSection';
import { KassaSection } from './KassaSection';
import { useChatTopics, useIntegrationsData } from './useIntegrationsData';
import '../CommerceControls.css';
import './IntegrationsDialog.css';

export type IntegrationsDialogProps = {
  workspaceId: string;
  onClose: () => void;
  /** Asks before a binding is removed; the browser's own confirmation by default. */
  confirm?: (text: string) => boolean;
};

type SectionId = 'tochka' | 'cloudkassir' | 'woocommerce' | 'contact-forms';

export function IntegrationsDialog({ workspaceId, onClose, confirm = (text) => window.confirm(text) }: IntegrationsDialogProps) {
  const data = useIntegrationsData(workspaceId);
  const [open, setOpen] = useState<ReadonlySet<SectionId>>(() => new Set());
  const toggle = (id: SectionId) =>
    setOpen((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  const topics = useChatTopics(workspaceId, open.has('tochka') || open.has('woocommerce') || open.has('contact-forms'));
  const { error, notice } = data.messages;
  return (
    <DialogFrame label="// Интеграции" onClose={onClose} className="integrations">
      <div className="integrations__toolbar">
        <button type="button" className="commerce-button" disabled={data.isLoading} onClick={() => void data.reload()}>
          Обновить
        </button>
      </div>
      {error ? (
        <p className="dialog-frame__error" role="alert">
          {error}
        </p>
      ) : null}
      {notice ? (
        <p className="integrations__notice" role="status">
          {notice}
        </p>
      ) : null}
      <BankSection workspaceId={workspaceId} data={data} topics={topics} isOpen={open.has('tochka')} onToggle={() => toggle('tochka')} />
      <KassaSection workspaceId={workspaceId} data={data} isOpen={open.has('cloudkassir')} onToggle={() => toggle('cloudkassir')} />
      {(['woocommerce', 'contact-forms'] as const).map((family) => (
        <BindingsSection
          key={family}
          family={family}
          workspaceId={workspaceId}
          bindings={family === 'woocommerce' ? data.shopBindings : data.formBindings}
          data={data}
          topics={topics}
          isOpen={open.has(family)}
          onToggle={() => toggle(family)}
          confirm={confirm}
        />
      ))}
    </DialogFrame>
  );
}
