// How the contacts plug into the app: their provider inside the channel, and what they answer
// the messaging core (the unread recount, the alerts of incoming messages) and the chat screens.
import type { AppFeature } from '../shell';
import { ContactsProvider } from './ContactsProvider';
import { useContactsSource, useIncomingAlerts, useUnreadCountsRefresh } from './featurePorts';

export const contactsFeature: AppFeature = {
  name: 'contacts',
  providers: { contacts: ContactsProvider },
  provides: { useIncomingAlerts, useUnreadCountsRefresh, useContactsSource },
};
