// The due date: a date and time picker in Russian, times every 15 minutes, cleared with its
// cross. It opens below the field towards its start, flips when there is no room below and
// shifts sideways to stay inside the window. The field is marked once the time has passed.
import DatePicker, { registerLocale, type DatePickerProps } from 'react-datepicker';
import { ru } from 'date-fns/locale/ru';
import 'react-datepicker/dist/react-datepicker.css';

registerLocale('ru', ru);

const WINDOW_MARGIN_PX = 8;

type Middleware = NonNullable<DatePickerProps['popperModifiers']>[number];

/** Keeps the calendar inside the window sideways (its position is fixed, so in window terms). */
const stay_in_window: Middleware = {
  name: 'stayInWindow',
  fn({ x, y, rects }) {
    const widest = window.innerWidth - rects.floating.width - WINDOW_MARGIN_PX;
    return { x: Math.max(WINDOW_MARGIN_PX, Math.min(x, widest)), y };
  },
};

type Props = { dueAt: number | null; isOverdue: boolean; onChange(dueAt: number | null): void };

export function DueDatePicker({ dueAt, isOverdue, onChange }: Props) {
  return (
    <DatePicker
      selected={dueAt === null ? null : new Date(dueAt)}
      onChange={(date: Date | null) => onChange(date ? date.getTime() : null)}
      locale="ru"
      showTimeSelect
      timeIntervals={15}
      timeCaption="Время"
      dateFormat="dd.MM.yyyy HH:mm"
      isClearable
      clearButtonTitle="Очистить"
      placeholderText="Не задано"
      popperPlacement="bottom-start"
      popperProps={{ strategy: 'fixed' }}
      popperModifiers={[stay_in_window]}
      className={isOverdue ? 'card-editor__input card-due card-due--overdue' : 'card-editor__input card-due'}
      calendarClassName="card-due__calendar"
    />
  );
}
