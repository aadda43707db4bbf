#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <string_view>

namespace zev::server::store {

// The next number of the user's one event sequence (1, 2, 3, …). Run it inside the write that
// makes the change it numbers: a change that rolls back takes its number with it, so the
// sequence has no gaps.
[[nodiscard]] std::int64_t next_event_seq(connection &db, std::string_view user_id);

} // namespace zev::server::store
