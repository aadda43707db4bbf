#include "context/asset_source.h"

#include "context/asset_hash.h"

#include <algorithm>
#include <brotli/decode.h>
#include <cstdint>
#include <memory>

namespace zev::context {

const EmbeddedAsset *AssetTable::find(std::string_view key) const {
    if (entries.empty() || displacements.empty()) {
        return nullptr;
    }
    const auto hashes = asset_hash::hash(key, hash_key);
    const auto &d = displacements[hashes.g % displacements.size()];
    const auto &entry = entries[asset_hash::displace(hashes.f1, hashes.f2, d.d1, d.d2) % entries.size()];
    return entry.key == key ? &entry : nullptr;
}

std::optional<QByteArray> brotli_decode(std::span<const unsigned char> stream, std::size_t size_hint) {
    const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) {
        return std::nullopt;
    }
    // Decode straight into the answer's buffer; the hint is the table's unpacked size, so one
    // round is the rule and growing the exception.
    QByteArray out(static_cast<qsizetype>(std::max<std::size_t>(size_hint, 1)), Qt::Uninitialized);
    std::size_t written = 0;
    std::size_t available_in = stream.size();
    const auto *next_in = stream.data();
    for (;;) {
        std::size_t available_out = static_cast<std::size_t>(out.size()) - written;
        auto *next_out = reinterpret_cast<std::uint8_t *>(out.data()) + written;
        const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
        written = static_cast<std::size_t>(out.size()) - available_out;
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            // Trailing bytes after a finished stream mean the table points at the wrong range.
            if (available_in != 0) {
                return std::nullopt;
            }
            out.truncate(static_cast<qsizetype>(written));
            return out;
        }
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            out.resize(out.size() * 2);
            continue;
        }
        return std::nullopt; // an error, or the stream ended early
    }
}

std::optional<QByteArray> AssetSource::get(std::string_view key) const {
    const auto *asset = descriptor_.table.find(key);
    if (asset == nullptr) {
        return std::nullopt;
    }
    return brotli_decode(descriptor_.table.stream(*asset), asset->unpacked_size);
}

} // namespace zev::context
