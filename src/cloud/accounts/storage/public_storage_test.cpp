/*
 * Tests PublicStorage::handle against a real folder tree that each test builds under the system
 * temp folder. A request is sent straight to handle() with the path that follows /storage/v1, and
 * received() turns either kind of reply into an Answer. Streamed bodies are read from their file,
 * so both kinds are checked the same way. The cases cover types, HEAD, refused keys, paths that
 * lead out of the bucket, a missing root and methods other than GET and HEAD.
 */
#include "public_storage.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace crema::cloud {
namespace {

namespace fs = std::filesystem;

// An answer as the client sees it, whether it was built in memory or streamed from a file.
struct Answer {
  unsigned status;
  http::fields headers;
  std::string content;

  unsigned result_int() const { return status; }
  const std::string& body() const { return content; }
  // Reads a header, or an empty string when it is absent.
  std::string operator[](http::field field) const { return std::string(headers[field]); }
};

// A streamed reply is read to the end, the way a client would receive it, and its Content-Length
// must equal the number of bytes read.
Answer received(Reply reply) {
  if (auto* response = std::get_if<Response>(&reply))
    return {response->result_int(), static_cast<const http::fields&>(*response), response->body()};
  auto& file = std::get<FileResponse>(reply);
  std::string body;
  boost::beast::error_code ec;
  char chunk[4096];
  while (size_t n = file.body().file().read(chunk, sizeof chunk, ec)) body.append(chunk, n);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_EQ(std::to_string(body.size()), file[http::field::content_length]);
  return {file.result_int(), static_cast<const http::fields&>(file), body};
}

// <root>/downloads holds two files and two symbolic links that lead out of the bucket; <root>/secret.txt must
// never be served.
class PublicStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent test runs and separate tests from sharing a
    // folder.
    root_ = fs::temp_directory_path() / ("crema-storage-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything an earlier run with the same name left behind.
    fs::remove_all(root_);
    fs::create_directories(root_ / "downloads" / "mac");
    fs::create_directories(root_ / "outside");
    write(root_ / "downloads" / "latest.json", R"({"version":"3.8.0"})");
    write(root_ / "downloads" / "mac" / "Crema Log.dmg", "DMG");
    write(root_ / "downloads" / ".hidden", "hidden");
    write(root_ / "secret.txt", "SECRET");
    write(root_ / "outside" / "x.json", "OUTSIDE");
    // Both links are inside the bucket but point outside it, which only the O_NOFOLLOW opens can
    // catch.
    fs::create_symlink(root_ / "secret.txt", root_ / "downloads" / "link.txt");
    fs::create_directory_symlink(root_ / "outside", root_ / "downloads" / "linkdir");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }

  Answer get(const std::string& path, http::verb method = http::verb::get) const {
    Request request{method, "/storage/v1" + path, 11};
    // The router would pass only the part after /storage/v1, so the path is given separately from
    // the full target.
    return received(PublicStorage(root_).handle(request, path));
  }

  fs::path root_;
};

TEST_F(PublicStorageTest, ServesBucketFilesWithTheirTypes) {
  auto manifest = get("/object/public/downloads/latest.json");
  EXPECT_EQ(manifest.result_int(), 200u);
  EXPECT_EQ(manifest.body(), R"({"version":"3.8.0"})");
  EXPECT_EQ(manifest[http::field::content_type], "application/json");

  auto installer = get("/object/public/downloads/mac/Crema%20Log.dmg");
  EXPECT_EQ(installer.result_int(), 200u);
  EXPECT_EQ(installer.body(), "DMG");
  EXPECT_EQ(installer[http::field::content_type], "application/x-apple-diskimage");

  auto head = get("/object/public/downloads/latest.json", http::verb::head);
  EXPECT_EQ(head.result_int(), 200u);
  EXPECT_TRUE(head.body().empty());
  // {"version":"3.8.0"} is 19 bytes: HEAD reports the file's size without sending it.
  EXPECT_EQ(head[http::field::content_length], "19");
}

TEST_F(PublicStorageTest, RefusesEverythingThatLeadsOutOfTheBucket) {
  struct Case {
    const char* path;
    unsigned status;
  };
  // 400 cases are refused from the key text alone; 404 cases get past the text checks and fail
  // when the file is opened or the bucket is matched.
  const Case cases[] = {
      {"/object/public/downloads/../secret.txt", 400},
      {"/object/public/downloads/%2e%2e/secret.txt", 400},
      {"/object/public/downloads/mac/../../secret.txt", 400},
      {"/object/public/downloads/..%2Fsecret.txt", 400},
      {"/object/public/downloads/..%2fsecret.txt", 400},
      {"/object/public/downloads/..%5Csecret.txt", 400},
      {"/object/public/downloads/..\\secret.txt", 400},
      {"/object/public/downloads/latest.json%00.txt", 400},
      {"/object/public/downloads//latest.json", 400},
      {"/object/public/downloads/.hidden", 400},
      {"/object/public/downloads/%zz", 400},
      {"/object/public/downloads/link.txt", 404},        // symbolic link to a file outside
      {"/object/public/downloads/linkdir/x.json", 404},  // symbolic link to a folder outside
      {"/object/public/downloads/mac", 404},             // a folder is not an object
      {"/object/public/downloads/missing.json", 404},
      {"/object/public/private/latest.json", 404},  // only the downloads bucket exists
      {"/object/public/downloads", 400},
      {"/object/sign/downloads/latest.json", 404},
  };
  for (const auto& c : cases) {
    auto response = get(c.path);
    EXPECT_EQ(response.result_int(), c.status) << c.path;
    // Whatever the status, no byte of the files outside the bucket may appear in the body.
    EXPECT_EQ(response.body().find("SECRET"), std::string::npos) << c.path;
    EXPECT_EQ(response.body().find("OUTSIDE"), std::string::npos) << c.path;
  }
}

TEST_F(PublicStorageTest, PublishesNothingWithoutAFolder) {
  // From inside the test folder a relative "downloads/latest.json" would exist.
  fs::path before = fs::current_path();
  // A relative path would now reach the test bucket, so only the root_.empty() check keeps the
  // answer at 404.
  fs::current_path(root_);
  Request request{http::verb::get, "/storage/v1/object/public/downloads/latest.json", 11};
  auto answer = received(PublicStorage("").handle(request, "/object/public/downloads/latest.json"));
  // The working folder is restored before any assertion runs.
  fs::current_path(before);
  EXPECT_EQ(answer.result_int(), 404u);
}

TEST_F(PublicStorageTest, IsReadOnly) {
  EXPECT_EQ(get("/object/public/downloads/latest.json", http::verb::post).result_int(), 405u);
  EXPECT_EQ(get("/object/public/downloads/latest.json", http::verb::delete_).result_int(), 405u);
}

TEST(DownloadContentType, ByExtension) {
  EXPECT_EQ(download_content_type("latest.json"), "application/json");
  // Matching ignores case.
  EXPECT_EQ(download_content_type("CremaLog.ZIP"), "application/zip");
  // Only the last suffix counts: ".tar.gz" matches ".gz".
  EXPECT_EQ(download_content_type("CremaLog.tar.gz"), "application/gzip");
  EXPECT_EQ(download_content_type("CremaLog.app.tar.gz.minisig"), "text/plain; charset=utf-8");
  EXPECT_EQ(download_content_type("noextension"), "application/octet-stream");
  // The name must be longer than the extension, so a bare extension has no type.
  EXPECT_EQ(download_content_type(".json"), "application/octet-stream");
}

}  // namespace
}  // namespace crema::cloud
