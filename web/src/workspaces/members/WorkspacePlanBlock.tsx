// The plan block of the member dialog: the workspace AI switch and the plan line for owners and
// admins, the plan payments for owners. Members see nothing and load nothing.
import { open_external_url } from '../../shell';
import { AI_SWITCH_LABEL, PLAN_PAYMENTS, plan_block_offer, plan_line } from './workspacePlan';
import { useWorkspacePlan, type PlanActions } from './useWorkspacePlan';

export type WorkspacePlanBlockProps = {
  workspaceId: string;
  role: string;
  confirm: PlanActions['confirm'];
  openLink?: PlanActions['openLink'];
  onAiSwitched?: () => void;
};

export function WorkspacePlanBlock(props: WorkspacePlanBlockProps) {
  return plan_block_offer(props.role).shown ? <PlanBlock {...props} /> : null;
}

function PlanBlock({ workspaceId, role, confirm, openLink = open_external_url, onAiSwitched }: WorkspacePlanBlockProps) {
  const offer = plan_block_offer(role);
  const { plan, error, switching, paying, switchAi, pay } = useWorkspacePlan(workspaceId, { confirm, openLink, onAiSwitched });
  if (!plan) return null;
  return (
    <section className="workspace-plan" aria-label="Тариф пространства">
      {offer.switchAi ? (
        <label className="workspace-plan__switch">
          <input type="checkbox" checked={plan.ai_enabled} disabled={switching} onChange={(event) => switchAi(event.target.checked)} />
          <span>{AI_SWITCH_LABEL}</span>
        </label>
      ) : null}
      <p className="workspace-plan__line">{plan_line(plan)}</p>
      {offer.pay ? (
        <div className="workspace-plan__pay">
          {PLAN_PAYMENTS.map(({ tier, label }) => (
            <button
              key={tier}
              type="button"
              className="workspace-plan__pay-button"
              aria-label={label}
              aria-busy={paying === tier}
              disabled={paying !== null}
              onClick={() => pay(tier)}
            >
              {paying === tier ? '…' : label}
            </button>
          ))}
        </div>
      ) : null}
      {error ? (
        <p className="workspace-members-dialog__error" role="alert">
          {error}
        </p>
      ) : null}
    </section>
  );
}
