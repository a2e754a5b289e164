#pragma once

// Answers of a hostile or broken server for the loopback test servers: a
// compressed body that decodes to far more than it weighs, a body that never
// ends, and one that drips out a byte at a time.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/LoopbackServer.h"

namespace quillon::test {

// gzip of size bytes of zeros in which every KiB starts with noisePerKiB
// pseudo-random bytes: with none the ratio is about 1000:1, with 24 about
// 35:1, as real compressed content has it.
inline std::string GzippedZeros(std::size_t size, std::size_t noisePerKiB = 0) {
    z_stream stream{};
    // 15 + 16: a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    std::string block(64 * 1024, '\0');
    char buffer[64 * 1024];
    std::uint32_t seed = 12345;
    for (std::size_t done = 0; done < size;) {
        const std::size_t length = std::min(block.size(), size - done);
        for (std::size_t kib = 0; kib < length; kib += 1024)
            for (std::size_t k = 0; k < noisePerKiB && kib + k < length; ++k) {
                seed = seed * 1103515245u + 12345u;
                block[kib + k] = static_cast<char>(seed >> 24);
            }
        done += length;
        stream.next_in = reinterpret_cast<Bytef*>(block.data());
        stream.avail_in = static_cast<uInt>(length);
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// A chunked body of type that never ends: 64 KiB of "x" after 64 KiB, until
// the client goes.
inline TRoute::HandlerFn EndlessBody(std::string type) {
    return [type](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(type, [](std::size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, 'x');
            return sink.write(chunk.data(), chunk.size());
        });
    };
}

// A body of length bytes sent step bytes at a time with a pause between
// steps, or with length 0 a chunked body that never ends. The answer stops
// when the client goes.
inline TRoute::HandlerFn Dripping(std::size_t step, std::chrono::milliseconds pause,
                                  std::size_t length = 0) {
    return [=](const httplib::Request&, httplib::Response& response) {
        auto send = [=](std::size_t offset, httplib::DataSink& sink) {
            if (offset > 0) std::this_thread::sleep_for(pause);
            const std::string bytes(length == 0 ? step : std::min(step, length - offset), 'd');
            return sink.write(bytes.data(), bytes.size());
        };
        if (length == 0)
            response.set_chunked_content_provider("application/octet-stream", send);
        else
            response.set_content_provider(
                length, "application/octet-stream",
                [send](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    return send(offset, sink);
                });
    };
}

}  // namespace quillon::test
