/*
 * Turns rows already loaded from the store into the JSON objects that the routes answer with. The
 * board record is built from the column and card records, so a card looks the same inside a board
 * as when it is answered alone. Nothing here reads the database or checks who is asking; callers
 * do both first.
 */
#include "api/board_records.h"

#include <cmath>

namespace zev::server::api {
namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// Nothing is written as null, so the key is still there for clients to read.
value optional_json(const std::optional<std::string> &text) {
    return text ? value(*text) : value(nullptr);
}

// Whole positions read as integers ("position": 3), fractions as they are.
value position_json(double position) {
    constexpr double exact_limit = 9007199254740992.0; // 2^53
    // 1024.0 is written as 1024, while 1536.5 stays a fraction. The limit keeps the cast within
    // what an int64 can hold; a double outside that range has no defined result.
    if (std::trunc(position) == position && std::fabs(position) < exact_limit)
        return value(static_cast<std::int64_t>(position));
    return value(position);
}

// Labels and checklists were checked and written by this service: a stored text that does not
// parse reads as empty rather than failing the whole board.
array stored_array(const std::string &json) {
    boost::system::error_code ec;
    auto parsed = boost::json::parse(json, ec);
    // The error code overload does not throw, so a bad text ends here. A text that parses to
    // something other than an array is treated the same way.
    if (ec || !parsed.is_array())
        return {};
    return std::move(parsed.as_array());
}

} // namespace

object column_json(const store::column_row &column) {
    return object{{"id", column.id}, {"name", column.name}, {"position", column.position}};
}

object card_json(const store::card_row &card) {
    // Holds one id or none, taken from the same field as `assignee_id`, so the two keys cannot
    // disagree.
    array assignees;
    if (card.assignee_id)
        assignees.push_back(value(*card.assignee_id));
    return object{
        {"id", card.id},
        {"column_id", card.column_id},
        {"title", card.title},
        {"description", optional_json(card.description)},
        {"position", position_json(card.position)},
        {"created_at", card.created_at},
        {"is_done", card.is_done},
        {"assignee_id", optional_json(card.assignee_id)},
        {"assignees", std::move(assignees)},
        {"labels", stored_array(card.labels_json)},
        {"checklist", stored_array(card.checklist_json)},
        {"color_variant", optional_json(card.color_variant)},
        {"due_at", card.due_at ? value(*card.due_at) : value(nullptr)},
        {"comments_count", card.comments_count},
        {"attachments_images_count", card.images_count},
        {"attachments_files_count", card.files_count},
    };
}

// Columns and cards keep the order in which they are passed. Cards form one flat list beside the
// columns, not nested in them; a card's `column_id` tells where it belongs.
object board_json(const store::board_row &board, const std::vector<store::column_row> &columns,
                  const std::vector<store::card_row> &cards) {
    array column_list;
    column_list.reserve(columns.size());
    for (const auto &column : columns)
        column_list.push_back(column_json(column));
    array card_list;
    card_list.reserve(cards.size());
    for (const auto &card : cards)
        card_list.push_back(card_json(card));
    return object{{"id", board.id}, {"columns", std::move(column_list)}, {"cards", std::move(card_list)}};
}

object label_json(const store::label_row &label) {
    return object{{"id", label.id}, {"text", label.text}, {"color", label.color}};
}

object comment_json(const store::comment_row &comment) {
    return object{{"id", comment.id},
                  {"user_id", comment.user_id},
                  {"body", comment.body},
                  {"created_at", comment.created_at}};
}

// Describes where the file is stored and what it is; the bytes themselves are not part of the
// record.
object attachment_json(const store::attachment_row &attachment) {
    return object{{"id", attachment.id},
                  {"blob_id", attachment.blob_id},
                  {"storage_kind", attachment.storage_kind},
                  {"storage_owner_id", attachment.storage_owner_id},
                  {"file_name", attachment.file_name},
                  {"mime", attachment.mime},
                  {"byte_size", attachment.byte_size}};
}

} // namespace zev::server::api
