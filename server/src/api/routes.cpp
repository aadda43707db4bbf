#include "api/routes.h"

#include "api/accounts_flows.h"

#include "http/app.h"
#include "realtime/ws_entry.h"

namespace zev::server {

void add_all_routes(app_context &app)
{
    add_client_routes(app);
    add_account_routes(app);
    add_account_flow_routes(app);
    add_test_control_routes(app);
    realtime::install(app);
}

} // namespace zev::server
