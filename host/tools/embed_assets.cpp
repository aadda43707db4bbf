// Turns a web build folder into compiled-in assets: one Brotli stream per file, packed into one
// blob that the assembler brings in with .incbin, plus a generated perfect-hash table of offsets
// and the script hashes. Usage: zev-embed-assets <dist> <out dir> <function name>
#include "context/asset_hash.h"

#include <algorithm>
#include <atomic>
#include <brotli/encode.h>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sodium.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace hash = zev::context::asset_hash;

namespace {

struct Asset {
    std::string key;
    std::string content;
    std::string stream;
};

std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_file(const fs::path &path, const std::string &data) {
    const auto temporary = fs::path(path.string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out) {
            return false;
        }
    }
    // Unchanged outputs keep their time stamp, so nothing downstream rebuilds for nothing.
    if (fs::exists(path) && read_file(path) == data) {
        fs::remove(temporary);
        return true;
    }
    fs::rename(temporary, path);
    return true;
}

std::optional<std::string> compress(const std::string &content) {
    std::string out(BrotliEncoderMaxCompressedSize(content.size()) + 1024, '\0');
    auto size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                               reinterpret_cast<const std::uint8_t *>(content.data()), &size,
                               reinterpret_cast<std::uint8_t *>(out.data()))) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// "'sha256-" + Base64 of SHA-256 over the text with CR LF turned into LF + "'".
std::string script_hash(const std::string &content) {
    std::string text;
    text.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') {
            continue;
        }
        text.push_back(content[i]);
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(text.data()), text.size());
    char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(base64) + "'";
}

std::string cpp_string(const std::string &text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

struct PerfectHash {
    std::uint64_t hash_key = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
    std::vector<std::size_t> slots; // slot -> asset index
};

std::optional<PerfectHash> try_build(const std::vector<Asset> &assets, std::uint64_t hash_key) {
    const auto n = assets.size();
    const auto buckets = hash::bucket_count(n);
    std::vector<hash::Hashes> hashes;
    std::vector<std::vector<std::size_t>> members(buckets);
    for (std::size_t i = 0; i < n; ++i) {
        hashes.push_back(hash::hash(assets[i].key, hash_key));
        members[hashes.back().g % buckets].push_back(i);
    }
    std::vector<std::size_t> order(buckets);
    for (std::size_t b = 0; b < buckets; ++b) {
        order[b] = b;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return members[a].size() > members[b].size(); });

    PerfectHash result{hash_key, std::vector<std::pair<std::uint32_t, std::uint32_t>>(buckets),
                       std::vector<std::size_t>(n, SIZE_MAX)};
    std::vector<std::size_t> taken;
    for (const auto bucket : order) {
        bool placed = false;
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                taken.clear();
                bool fits = true;
                for (const auto index : members[bucket]) {
                    const auto &h = hashes[index];
                    const auto slot = hash::displace(h.f1, h.f2, d1, d2) % n;
                    if (result.slots[slot] != SIZE_MAX ||
                        std::find(taken.begin(), taken.end(), slot) != taken.end()) {
                        fits = false;
                        break;
                    }
                    taken.push_back(slot);
                }
                if (!fits) {
                    continue;
                }
                for (std::size_t j = 0; j < taken.size(); ++j) {
                    result.slots[taken[j]] = members[bucket][j];
                }
                result.displacements[bucket] = {d1, d2};
                placed = true;
            }
        }
        if (!placed) {
            return std::nullopt;
        }
    }
    return result;
}

std::optional<PerfectHash> build_perfect_hash(const std::vector<Asset> &assets) {
    std::mt19937_64 keys(0x7a65760a); // fixed seed: the same build folder gives the same table
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (auto table = try_build(assets, keys())) {
            return table;
        }
    }
    return std::nullopt;
}

std::string assembler_path(const std::string &path) {
    std::string out;
    for (const char c : path) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <dist> <out dir> <function name>\n", argv[0]);
        return 2;
    }
    if (sodium_init() < 0) {
        std::fprintf(stderr, "libsodium failed to start\n");
        return 1;
    }
    const fs::path dist = argv[1];
    const fs::path out_dir = argv[2];
    const std::string function = argv[3];
    if (!fs::is_directory(dist)) {
        std::fprintf(stderr, "%s is not a folder: build the web application first\n", dist.c_str());
        return 1;
    }

    std::vector<Asset> assets;
    for (const auto &entry :
         fs::recursive_directory_iterator(dist, fs::directory_options::follow_directory_symlink)) {
        if (entry.is_regular_file()) {
            assets.push_back(
                {"/" + fs::relative(entry.path(), dist).generic_string(), read_file(entry.path()), {}});
        }
    }
    std::sort(assets.begin(), assets.end(), [](const Asset &a, const Asset &b) { return a.key < b.key; });

    // Quality 11 is slow; spread the files over the cores.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    const auto thread_count = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < thread_count; ++t) {
        workers.emplace_back([&] {
            for (auto i = next++; i < assets.size(); i = next++) {
                if (auto stream = compress(assets[i].content)) {
                    assets[i].stream = std::move(*stream);
                } else {
                    failed = true;
                }
            }
        });
    }
    for (auto &worker : workers) {
        worker.join();
    }
    if (failed) {
        std::fprintf(stderr, "Brotli compression failed\n");
        return 1;
    }

    std::vector<std::pair<std::string, std::string>> script_hashes; // upper-cased key, hash
    for (const auto &asset : assets) {
        if (asset.key.size() > 3 && asset.key.ends_with(".js")) {
            script_hashes.emplace_back(upper(asset.key), script_hash(asset.content));
        }
    }
    std::stable_sort(script_hashes.begin(), script_hashes.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    PerfectHash table;
    if (!assets.empty()) {
        auto built = build_perfect_hash(assets);
        if (!built) {
            std::fprintf(stderr, "no perfect hash found for %zu assets\n", assets.size());
            return 1;
        }
        table = std::move(*built);
    }

    fs::create_directories(out_dir);
    std::string blob;
    std::ostringstream entries;
    for (const auto index : table.slots) {
        const auto &asset = assets[index];
        entries << "    {std::string_view(" << cpp_string(asset.key) << ", " << asset.key.size() << "), "
                << blob.size() << "u, " << asset.stream.size() << "u, " << asset.content.size() << "u},\n";
        blob += asset.stream;
    }
    const auto blob_symbol = "zev_assets_" + function + "_blob";

    std::ostringstream assembly;
    assembly << "/* Generated by zev-embed-assets; do not edit. */\n"
             << "    .section .rodata." << blob_symbol << ",\"a\",@progbits\n"
             << "    .balign 16\n"
             << "    .globl " << blob_symbol << "\n"
             << "    .type " << blob_symbol << ", @object\n"
             << blob_symbol << ":\n"
             << "    .incbin \"" << assembler_path(fs::absolute(out_dir / "assets.bin").string()) << "\"\n"
             << "    .byte 0\n"
             << "    .size " << blob_symbol << ", . - " << blob_symbol << "\n"
             << "    .section .note.GNU-stack,\"\",@progbits\n";

    std::ostringstream source;
    source << "// Generated by zev-embed-assets from the web build; do not edit.\n"
           << "#include \"context/embedded_assets.h\"\n\n"
           << "extern \"C\" const unsigned char " << blob_symbol << "[];\n\n"
           << "namespace zev::context::generated {\n\nnamespace {\n\n";
    if (!assets.empty()) {
        source << "constexpr Displacement kDisplacements[] = {\n";
        for (const auto &[d1, d2] : table.displacements) {
            source << "    {" << d1 << "u, " << d2 << "u},\n";
        }
        source << "};\n\nconstexpr EmbeddedAsset kEntries[] = {\n" << entries.str() << "};\n\n";
    }
    if (!script_hashes.empty()) {
        source << "constexpr std::string_view kScriptHashes[] = {\n";
        for (const auto &entry : script_hashes) {
            source << "    " << cpp_string(entry.second) << ",\n";
        }
        source << "};\n\n";
    }
    source << "} // namespace\n\n"
           << "EmbeddedAssetDescriptor " << function << "() {\n"
           << "    EmbeddedAssetDescriptor descriptor;\n"
           << "    descriptor.table.hash_key = " << table.hash_key << "ULL;\n"
           << "    descriptor.table.blob = " << blob_symbol << ";\n";
    if (!assets.empty()) {
        source << "    descriptor.table.displacements = kDisplacements;\n"
               << "    descriptor.table.entries = kEntries;\n";
    }
    if (!script_hashes.empty()) {
        source << "    descriptor.script_hashes = kScriptHashes;\n";
    }
    source << "    return descriptor;  // no per-page hashes\n}\n\n} // namespace zev::context::generated\n";

    if (!write_file(out_dir / "assets.bin", blob) || !write_file(out_dir / "assets_blob.S", assembly.str()) ||
        !write_file(out_dir / "assets_table.cpp", source.str())) {
        std::fprintf(stderr, "cannot write into %s\n", out_dir.c_str());
        return 1;
    }
    std::printf("embedded %zu assets: %zu bytes of Brotli streams, %zu script hashes\n", assets.size(),
                blob.size(), script_hashes.size());
    return 0;
}
