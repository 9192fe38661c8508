/*
 * Wraps Brotli's one-shot encoder and decoder for whole buffers. Compression sizes its output to
 * the library's worst-case bound, decompression to the expected raw size; failure shows as an
 * empty string from the first and an Error from the second.
 */
#include "brotli.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace crema {

std::string brotli_compress(std::string_view data, int quality) {
  // The buffer is the worst-case bound plus 16 spare bytes; out_size goes in as the capacity and
  // comes back as the number of bytes written.
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  size_t out_size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &out_size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(out_size);
  return out;
}

Result<std::string> brotli_decompress(std::string_view data, std::uint64_t raw_size) {
  std::string out(raw_size, '\0');
  size_t size = out.size();
  // The output buffer holds exactly raw_size bytes, so anything short of full success, or a result
  // shorter than raw_size, is refused.
  if (BrotliDecoderDecompress(data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      size != raw_size) {
    return Error{"brotli data does not decode"};
  }
  return out;
}

}  // namespace crema
