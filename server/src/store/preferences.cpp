/*
 * Loads and saves one row of preferences per user, with the struct's own defaults standing in for
 * a missing row.
 */
#include "store/preferences.h"

namespace zev::server::store {

preferences_row preferences_of(connection &db, std::string_view user_id) {
    auto stmt = db.prepare("SELECT hot_workspace_id, dm_preview_blur, pelmar_ui_v2 FROM preferences WHERE user_id = ?1");
    stmt.bind(1, user_id);
    // No row is created by reading; the defaults come from preferences_row, where pelmar_ui_v2
    // starts as true.
    if (!stmt.step())
        return {};
    return preferences_row{stmt.column_optional_text(0), stmt.column_int64(1) != 0, stmt.column_int64(2) != 0};
}

// An existing row has all three values replaced, so to change one preference, pass the others with
// their current values. An empty hot_workspace_id stores NULL and clears the earlier choice.
void store_preferences(connection &db, std::string_view user_id, const preferences_row &preferences) {
    db.prepare("INSERT INTO preferences (user_id, hot_workspace_id, dm_preview_blur, pelmar_ui_v2) "
               "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (user_id) DO UPDATE SET "
               "hot_workspace_id = excluded.hot_workspace_id, dm_preview_blur = excluded.dm_preview_blur, "
               "pelmar_ui_v2 = excluded.pelmar_ui_v2")
        .bind(1, user_id)
        .bind(2, preferences.hot_workspace_id)
        .bind(3, preferences.dm_preview_blur)
        .bind(4, preferences.pelmar_ui_v2)
        .run();
}

} // namespace zev::server::store
