// The rail header's member count, in the Russian plural form its number takes.
import { plural_form } from '../russianPlural';

/** "1 участник", "3 участника", "11 участников". */
export function member_count_label(count: number): string {
  return `${count} ${plural_form(count, ['участник', 'участника', 'участников'])}`;
}
