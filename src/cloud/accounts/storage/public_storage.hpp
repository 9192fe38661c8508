// GET/HEAD /storage/v1/object/public/<bucket>/<key>: the files of the public bucket `downloads` (update
// manifest, installers), read from <root>/downloads. Uploads and private buckets do not exist here. Keys are
// confined twice: the text is refused when it could name anything outside the bucket (dot segments, encoded
// slashes or backslashes, NUL), and the file is opened one component at a time with O_NOFOLLOW below the
// bucket folder, so neither a symbolic link nor a rename race can lead outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "http_types.hpp"
#include "result.hpp"

namespace crema::cloud {

inline constexpr std::string_view kPublicBucket = "downloads";

class PublicStorage {
 public:
  explicit PublicStorage(std::filesystem::path root) : root_(std::move(root)) {}

  // `path` follows /storage/v1, still percent-encoded. A file found is answered as a FileResponse that reads
  // it while it is sent; everything else, HEAD included, as a Response.
  Reply handle(const Request& request, std::string_view path) const;

 private:
  std::filesystem::path root_;
};

// The decoded path segments of an object key as it appears in the URL, or why it is refused.
Result<std::vector<std::string>> object_key_segments(std::string_view raw_key);

std::string_view download_content_type(std::string_view file_name);

}  // namespace crema::cloud
