/*
 * Assembles the service's routing table by passing one app_context to each area's registration
 * function in turn. It handles no request itself; the handlers and their access levels come from
 * the functions it calls. The order matters around realtime::install, which sits in the middle of
 * the list.
 */
#include "api/routes.h"

#include "app/app_context.h"
#include "realtime/ws_entry.h"

namespace zev::server::api {

void add_all_routes(app_context &app) {
    add_client_routes(app);
    add_desktop_update_routes(app);
    add_android_update_routes(app);
    add_account_routes(app);
    add_registration_routes(app);
    add_email_link_routes(app);
    add_registration_invite_routes(app);
    add_username_routes(app);
    add_contact_routes(app);
    add_dev_mailbox_routes(app);
    add_workspace_routes(app);
    add_topic_routes(app);
    add_pin_routes(app);
    add_preference_routes(app);
    add_studio_routes(app);
    add_admin_routes(app);
    add_admin_action_routes(app);
    add_release_routes(app);
    add_oauth_routes(app);
    add_desktop_handoff_routes(app);
    add_fake_oauth_routes(app);
    add_fake_bank_routes(app);
    add_test_control_routes(app);
    add_vault_pin_routes(app);
    add_vault_routes(app);
    add_blob_upload_routes(app);
    add_blob_download_routes(app);
    // add_contact_hooks, add_direct_message_routes and add_payment_routes depend on the socket
    // layer set up here, so they must stay below this call.
    realtime::install(app);
    add_contact_hooks(app);
    add_direct_message_routes(app);
    add_vault_note_routes(app);
    add_topic_message_routes(app);
    add_message_search_routes(app);
    add_board_routes(app);
    add_board_card_routes(app);
    add_card_thread_routes(app);
    add_payment_routes(app);
    add_doc_page_routes(app);
    add_doc_search_routes(app);
    add_doc_publish_routes(app);
    add_doc_asset_routes(app);
}

} // namespace zev::server::api
