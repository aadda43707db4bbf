#pragma once

// What a public link shows: its page and, when the link includes them, the page's descendants.
// Shared by the public page reads and the public file reads.

#include "store/database.h"
#include "store/doc_pages.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::api {

struct public_scope {
    std::string root_id;                    // the link's page
    std::vector<store::doc_page_row> pages; // the pages the link shows, in tree order

    [[nodiscard]] bool contains(std::string_view page_id) const;
};

// The pages a token shows; nothing for a token of no link (revoked, or never made).
[[nodiscard]] std::optional<public_scope> public_scope_of(store::connection &db, std::string_view token);

} // namespace zev::server::api
