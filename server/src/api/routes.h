#pragma once

namespace zev::server {
struct app_context;
}

namespace zev::server::api {

// Every route of the service: each area adds its own, with their access levels, once at
// start-up before the listener accepts. How to add an area: server/README.md.
void add_all_routes(app_context &app);

void add_client_routes(app_context &app);
void add_desktop_update_routes(app_context &app);
void add_android_update_routes(app_context &app);
void add_account_routes(app_context &app);
void add_registration_routes(app_context &app);
void add_email_link_routes(app_context &app);
void add_registration_invite_routes(app_context &app);
void add_username_routes(app_context &app);
void add_dev_mailbox_routes(app_context &app);
void add_oauth_routes(app_context &app);
void add_desktop_handoff_routes(app_context &app);
void add_fake_oauth_routes(app_context &app);
void add_fake_bank_routes(app_context &app);
void add_test_control_routes(app_context &app);
void add_test_config_routes(app_context &app);
void add_contact_routes(app_context &app);
void add_workspace_routes(app_context &app);
void add_topic_routes(app_context &app);
void add_pin_routes(app_context &app);
void add_preference_routes(app_context &app);
void add_studio_routes(app_context &app);
void add_admin_routes(app_context &app);
void add_admin_action_routes(app_context &app);
void add_release_routes(app_context &app);
// These register socket handlers: call them after realtime::install.
void add_contact_hooks(app_context &app);
void add_direct_message_routes(app_context &app);
void add_direct_message_frames(app_context &app);
void add_vault_pin_routes(app_context &app);
void add_vault_routes(app_context &app);
void add_blob_upload_routes(app_context &app);
void add_blob_download_routes(app_context &app);
void add_vault_note_routes(app_context &app);
void add_topic_message_routes(app_context &app);
void add_topic_message_frames(app_context &app);
void add_message_search_routes(app_context &app);
void add_board_routes(app_context &app);
void add_board_card_routes(app_context &app);
void add_card_thread_routes(app_context &app);
// Payments and integrations; add_payment_routes adds the rest of the area. They relay topic
// messages: call it after realtime::install.
void add_payment_routes(app_context &app);
void add_payment_permission_routes(app_context &app);
void add_integration_module_routes(app_context &app);
void add_integration_credential_routes(app_context &app);
void add_fiscal_receipt_routes(app_context &app);
void add_webhook_binding_routes(app_context &app);
void add_webhook_receiver_routes(app_context &app);
void add_order_outreach_routes(app_context &app);
// Documentation libraries; saves announce page meta on the sockets.
void add_doc_page_routes(app_context &app);
void add_doc_search_routes(app_context &app);
void add_doc_publish_routes(app_context &app);
void add_doc_asset_routes(app_context &app);

} // namespace zev::server::api
