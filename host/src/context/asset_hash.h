#pragma once

// The perfect-hash scheme shared by the asset embedder (build time) and the look-up (run time).
// Both sides must compute exactly the same numbers, so this header has no dependencies.

#include <cstdint>
#include <string_view>

namespace zev::context::asset_hash {

struct Hashes {
    std::uint32_t g = 0;  // picks the bucket
    std::uint32_t f1 = 0; // with the bucket's displacement, picks the slot
    std::uint32_t f2 = 0;
};

[[nodiscard]] constexpr std::uint64_t mix(std::uint64_t x) {
    // splitmix64 finaliser
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

[[nodiscard]] constexpr Hashes hash(std::string_view key, std::uint64_t hash_key) {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ hash_key; // FNV-1a seeded with the table's key
    for (const char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    const auto a = mix(h);
    const auto b = mix(h ^ 0x5851f42d4c957f2dULL);
    return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
            static_cast<std::uint32_t>(b >> 32)};
}

[[nodiscard]] constexpr std::uint32_t displace(std::uint32_t f1, std::uint32_t f2, std::uint32_t d1,
                                               std::uint32_t d2) {
    return d2 + f1 * d1 + f2; // wraps modulo 2^32 on purpose
}

// Average keys per bucket: 357 assets give 72 buckets.
inline constexpr std::size_t kBucketLoad = 5;

[[nodiscard]] constexpr std::size_t bucket_count(std::size_t entries) {
    return (entries + kBucketLoad - 1) / kBucketLoad;
}

} // namespace zev::context::asset_hash
