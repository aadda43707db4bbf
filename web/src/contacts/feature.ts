import type { AppFeature } from '../shell';
import { ContactsProvider } from './ContactsProvider';

export const contactsFeature: AppFeature = {
  name: 'contacts',
  providers: { contacts: ContactsProvider },
};
