// The contact graph as the socket needs it: whom a user's presence reaches, and the contact
// records of auth.ok and contacts.list.
#include "api/routes.h"
#include "http/app.h"
#include "http/response.h"
#include "realtime/hub.h"
#include "realtime/realtime_state.h"
#include "store/contacts.h"

namespace zev::server::api {

void add_contact_hooks(app_context &app) {
    auto &hooks = realtime::state_of(app).hooks;
    hooks.contact_ids = [](app_context &app, const std::string &user_id) {
        const auto rows = app.db.read([&](store::connection &db) { return store::list_contacts(db, user_id); });
        std::vector<std::string> ids;
        for (const auto &row : rows)
            ids.push_back(row.user_id);
        return ids;
    };
    hooks.contact_records = [](app_context &app, const std::string &user_id) {
        const auto rows = app.db.read([&](store::connection &db) { return store::list_contacts(db, user_id); });
        boost::json::array out;
        for (const auto &row : rows) {
            const auto seen = realtime::last_seen_of(app, row.user_id);
            out.push_back(boost::json::object{
                {"user_id", row.user_id},
                {"username", row.username},
                {"public_key_x", nullptr},
                {"last_seen", seen ? boost::json::value(iso_time(*seen)) : boost::json::value(nullptr)},
                {"avatar", nullptr},
                {"avatar_url", nullptr},
                {"created_at", iso_time(row.created_at)},
            });
        }
        return out;
    };
}

} // namespace zev::server::api
