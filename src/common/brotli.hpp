// Whole-buffer Brotli, as the asset table stores its files: the packer compresses at build time, the host
// decodes one entry per request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace crema {

// Empty only when the encoder fails.
std::string brotli_compress(std::string_view data, int quality);

// Refuses data that does not decode to exactly `raw_size` bytes.
Result<std::string> brotli_decompress(std::string_view data, std::uint64_t raw_size);

}  // namespace crema
