// Serving every embedded asset once (URL to key, look-up, decompression into a fresh buffer,
// content type) against decoding the same Brotli streams and nothing else.
// Usage: zev-bench-serve-assets [rounds]
#include "context/asset_source.h"
#include "framework/asset_protocol.h"

#include <QCoreApplication>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <brotli/decode.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Sorts its own copy, so the caller's order is kept. An even count takes the upper middle value:
// of 4 values, index 2, the third smallest. It needs at least one value.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so the medians have a value to
    // pick.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const auto descriptor = zev::context::generated::web_dist();
    const zev::context::AssetSource source(descriptor);

    std::vector<QString> urls;
    std::size_t unpacked = 0;
    std::size_t packed = 0;
    for (const auto &asset : descriptor.table.entries) {
        QString path;
        // Encoded part by part, because encoding the whole key would turn its slashes into %2F. A
        // key "a b/c.js" becomes "/a%20b/c.js", and a leading slash in the key adds no empty part.
        for (const auto &part : QString::fromUtf8(asset.key.data(), static_cast<qsizetype>(asset.key.size()))
                                    .split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path += QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(part));
        }
        urls.push_back(QStringLiteral("zev://desktop.localhost") + path);
        unpacked += asset.unpacked_size;
        packed += asset.size;
    }

    std::vector<double> serve_times;
    std::vector<double> decode_times;
    std::size_t checksum = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        for (const auto &asset : descriptor.table.entries) {
            // The floor: one-shot decoding into a buffer of the known size.
            std::vector<std::uint8_t> out(std::max<std::size_t>(asset.unpacked_size, 1));
            // In and out: the buffer's capacity going in, the decoded length coming out.
            std::size_t size = out.size();
            const auto stream = descriptor.table.stream(asset);
            if (BrotliDecoderDecompress(stream.size(), stream.data(), &size, out.data()) ==
                BROTLI_DECODER_RESULT_SUCCESS) {
                checksum += size;
            }
        }
        decode_times.push_back(std::chrono::duration<double>(Clock::now() - start).count());

        // The URLs were built before the clock started, so this pass times the requests and the
        // release of each response, not the encoding.
        start = Clock::now();
        for (const auto &url : urls) {
            const auto response = zev::framework::resolve_asset_request(source, url, QString());
            checksum += static_cast<std::size_t>(response.body.size());
        }
        serve_times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }

    const auto serve = median(serve_times);
    const auto decode = median(decode_times);
    const auto mb = static_cast<double>(unpacked) / 1e6;
    std::printf("assets: %zu, %.2f MB packed, %.2f MB unpacked (checksum %zu)\n", urls.size(),
                static_cast<double>(packed) / 1e6, mb, checksum);
    // Both rates divide the same unpacked megabytes by seconds, so they compare directly although
    // the input is packed.
    std::printf("raw Brotli decode : %8.2f ms per pass  %8.1f MB/s\n", decode * 1e3, mb / decode);
    std::printf("serve every asset : %8.2f ms per pass  %8.1f MB/s\n", serve * 1e3, mb / serve);
    std::printf("serving / decoding time ratio: %.3f (median of %d passes)\n", serve / decode, rounds);
    return 0;
}
