// The six legal documents of the site, in the order of their navigation, and the date of their
// edition. The date is the one the sign-up's legal acceptance and the cookie banner carry:
// changing a document means changing it here.

export const LEGAL_EDITION_DATE = '2026-04-17';
export const LEGAL_EDITION_TEXT = 'Редакция от 17 апреля 2026 г..';

export type LegalDocument = Readonly<{
  /** Short path, also the page's file name without ".html". */
  path: string;
  title: string;
  heading: string;
  description: string;
  /** Label in the pages' navigation. */
  navLabel: string;
  /** Added after the edition line. */
  editionNote?: string;
  changefreq: 'monthly';
  priority: string;
}>;

const describe_document = (name: string) => `${name} сервиса «Пелмар».`;

export const LEGAL_DOCUMENTS: readonly LegalDocument[] = [
  {
    path: '/privacy',
    title: 'Политика обработки персональных данных - Пелмар',
    heading: 'Политика обработки персональных данных',
    description: describe_document('Политика обработки персональных данных'),
    navLabel: 'Политика ПДн',
    editionNote: 'Действует с момента публикации на сайтах сервиса.',
    changefreq: 'monthly',
    priority: '0.4',
  },
  {
    path: '/privacy-consent',
    title: 'Согласие на обработку персональных данных - Пелмар',
    heading: 'Согласие на обработку персональных данных',
    description: 'Согласие пользователя на обработку персональных данных в сервисе «Пелмар».',
    navLabel: 'Согласие ПДн',
    changefreq: 'monthly',
    priority: '0.3',
  },
  {
    path: '/terms',
    title: 'Пользовательское соглашение - Пелмар',
    heading: 'Пользовательское соглашение',
    description: describe_document('Пользовательское соглашение'),
    navLabel: 'Соглашение',
    changefreq: 'monthly',
    priority: '0.4',
  },
  {
    path: '/offer',
    title: 'Публичная оферта - Пелмар',
    heading: 'Публичная оферта на оказание услуг',
    description: describe_document('Публичная оферта'),
    navLabel: 'Оферта',
    changefreq: 'monthly',
    priority: '0.4',
  },
  {
    path: '/cookies',
    title: 'Политика использования файлов cookie - Пелмар',
    heading: 'Политика использования файлов cookie',
    description: describe_document('Политика использования файлов cookie'),
    navLabel: 'Cookie',
    changefreq: 'monthly',
    priority: '0.3',
  },
  {
    path: '/aup',
    title: 'Правила допустимого использования - Пелмар',
    heading: 'Правила допустимого использования',
    description: describe_document('Правила допустимого использования'),
    navLabel: 'Правила',
    changefreq: 'monthly',
    priority: '0.3',
  },
];

export function legal_file_name(document: LegalDocument): string {
  return `${document.path.slice(1)}.html`;
}
