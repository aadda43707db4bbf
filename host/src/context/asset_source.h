#pragma once

#include "context/embedded_assets.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <span>
#include <string_view>

namespace zev::context {

// What the framework serves from: the embedded table behind a small interface.
class AssetSource {
  public:
    explicit AssetSource(EmbeddedAssetDescriptor descriptor) : descriptor_(descriptor) {}

    // The decompressed bytes of `key` (a URL path such as "/index.html") in a fresh buffer,
    // or nullopt when the key is absent or its stream is damaged.
    [[nodiscard]] std::optional<QByteArray> get(std::string_view key) const;
    [[nodiscard]] bool contains(std::string_view key) const { return descriptor_.table.find(key) != nullptr; }
    [[nodiscard]] std::span<const std::string_view> script_hashes() const {
        return descriptor_.script_hashes;
    }
    [[nodiscard]] std::span<const PageHashes> per_page_hashes() const { return descriptor_.per_page_hashes; }
    [[nodiscard]] const EmbeddedAssetDescriptor &descriptor() const { return descriptor_; }

  private:
    EmbeddedAssetDescriptor descriptor_;
};

// Decodes one complete Brotli stream; nullopt when it is damaged or does not end where the data does.
[[nodiscard]] std::optional<QByteArray> brotli_decode(std::span<const unsigned char> stream,
                                                      std::size_t size_hint);

} // namespace zev::context
