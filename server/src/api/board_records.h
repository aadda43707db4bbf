/*
 * Declares the conversions from store rows to client JSON that the board and card routes share.
 * Each one works only from the rows it is given and returns a new object.
 */
#pragma once

// The JSON records of boards as clients read them.

#include "store/boards.h"
#include "store/card_threads.h"

#include <boost/json.hpp>
#include <vector>

namespace zev::server::api {

[[nodiscard]] boost::json::object column_json(const store::column_row &column);
[[nodiscard]] boost::json::object card_json(const store::card_row &card);
// The caller must pass the columns and cards of this same board; their board ids are not compared.
[[nodiscard]] boost::json::object board_json(const store::board_row &board,
                                             const std::vector<store::column_row> &columns,
                                             const std::vector<store::card_row> &cards);
[[nodiscard]] boost::json::object label_json(const store::label_row &label);
[[nodiscard]] boost::json::object comment_json(const store::comment_row &comment);
[[nodiscard]] boost::json::object attachment_json(const store::attachment_row &attachment);

} // namespace zev::server::api
