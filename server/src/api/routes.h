#pragma once

namespace zev::server {

struct app_context;

// Every REST route of the service, the test controls included (they answer only in test mode).
void add_all_routes(app_context &app);

void add_client_routes(app_context &app);
void add_account_routes(app_context &app);
void add_test_control_routes(app_context &app);

} // namespace zev::server
