#pragma once

// The walk a workspace search takes over topic messages: newest first, only what the viewer may
// see, deleted messages left out. Matching the text is the caller's job, so the walk stops as
// soon as the caller has enough.

#include "store/direct_messages.h"
#include "store/topic_messages.h"
#include "store/topics.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server::store {

struct search_candidate {
    topic_message message;
    std::string topic_name;
    std::string topic_type;
    std::optional<std::string> board_id;
};

struct search_walk {
    std::string_view workspace_id;
    topic_viewer viewer;
    // Only this topic when set.
    std::optional<std::string_view> topic_id;
    // Only messages strictly older than this (time, then id).
    std::optional<history_cursor> before;
};

// Hands each candidate to `take`, newest first (time, then id), until `take` answers false.
void walk_searchable_messages(connection &db, const search_walk &walk,
                              const std::function<bool(search_candidate &&)> &take);

} // namespace zev::server::store
