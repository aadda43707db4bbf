#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server::blobs {

// Blob bytes as files under <data_dir>/blobs/<two hex>/<blob id>. Paths are built from server
// ids only, and every id is checked to be one before it touches the file system, so no text a
// client sent can name a file.
class blob_files {
public:
    explicit blob_files(std::filesystem::path root);

    // A lower-case UUID in its 36-character form: the only shape of id this store names.
    [[nodiscard]] static bool is_blob_id(std::string_view id);

    // Writes through a temporary file that is synced and renamed, so a reader never sees half a
    // blob and a crash leaves either the old bytes or the new. Throws std::runtime_error.
    void write(std::string_view id, std::string_view bytes) const;
    [[nodiscard]] std::optional<std::string> read(std::string_view id) const;
    [[nodiscard]] bool exists(std::string_view id) const;
    void remove(std::string_view id) const noexcept;
    // Every blob goes (the test reset).
    void clear() const;

    [[nodiscard]] const std::filesystem::path &root() const { return root_; }

private:
    [[nodiscard]] std::filesystem::path path_of(std::string_view id) const;

    std::filesystem::path root_;
};

} // namespace zev::server::blobs
