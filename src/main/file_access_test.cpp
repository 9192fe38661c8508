/*
 * Tests FileAccess against a folder tree under /tmp that is built fresh for each test, and tests
 * split_lines against fixed strings. The fixture's resolvers give FileAccess the tree's data and
 * downloads folders. The tests then check which paths resolve, what the file operations return and
 * how text is split into lines.
 */
#include "file_access.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace crema::host {
namespace {
namespace fs = std::filesystem;

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the trailing six X characters in place, so the template must be a
    // writable array, not a string literal.
    char templ[] = "/tmp/crema-files-XXXXXX";
    root_ = mkdtemp(templ);
    // "data-evil" starts with the same text as "data", so a check that compared raw string
    // prefixes instead of path components would wrongly let it through.
    for (const char* dir : {"data/sub", "downloads", "outside", "data-evil"})
      fs::create_directories(root_ / dir);
    std::ofstream(root_ / "outside" / "secret.txt") << "secret";
    std::ofstream(root_ / "data-evil" / "x.txt") << "x";
    // A folder link inside data that points at outside; once links are resolved, anything under
    // data/escape lands in outside and must be refused.
    fs::create_directory_symlink(root_ / "outside", root_ / "data" / "escape");
    // A file link inside data with an innocent-looking name, whose target is the secret file
    // outside.
    fs::create_symlink(root_ / "outside" / "secret.txt", root_ / "data" / "link.json");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path data() const { return root_ / "data"; }
  fs::path downloads() const { return root_ / "downloads"; }

  fs::path root_;
  // Declared after root_; the lambdas read root_ through this when resolve runs, which is after
  // SetUp has filled it.
  FileAccess files_{[this] { return std::optional(data()); }, [this] { return std::optional(downloads()); }};
};

TEST_F(Folders, PathsAreConfinedAfterResolvingDotsAndLinks) {
  // picked.csv is never created, so allowing a file needs no existing file; its neighbour
  // other.csv stays refused because only the file itself is allowed.
  files_.allow_picked(root_ / "outside" / "picked.csv");
  struct Case {
    std::string path;
    std::optional<std::string> base;
    bool allowed;
  };
  // An empty path with base "downloads" names the folder itself, and an absolute path given
  // together with a base is refused.
  const Case cases[] = {
      {(root_ / "data" / "a.json").string(), std::nullopt, true},
      {(root_ / "downloads" / "report.csv").string(), std::nullopt, true},
      {(root_ / "data" / "sub" / ".." / "a.json").string(), std::nullopt, true},
      {(root_ / "data").string(), std::nullopt, true},
      {(root_ / "data" / ".." / "outside" / "secret.txt").string(), std::nullopt, false},
      {(root_ / "data" / "escape" / "secret.txt").string(), std::nullopt, false},
      {(root_ / "data" / "link.json").string(), std::nullopt, false},
      {(root_ / "data-evil" / "x.txt").string(), std::nullopt, false},
      {(root_ / "outside" / "secret.txt").string(), std::nullopt, false},
      {(root_ / "outside" / "picked.csv").string(), std::nullopt, true},
      {(root_ / "outside" / "other.csv").string(), std::nullopt, false},
      {"a.json", std::nullopt, false},
      {"a.json", "data", true},
      {"exports/2025/a.csv", "downloads", true},
      {"", "downloads", true},
      {"../outside/secret.txt", "downloads", false},
      {"escape/secret.txt", "data", false},
      {(root_ / "data" / "a.json").string(), "data", false},
  };
  for (const Case& c : cases) {
    auto resolved = files_.resolve(c.path, c.base);
    EXPECT_EQ(resolved.ok(), c.allowed) << c.path << " base " << c.base.value_or("-");
    // A refusal carries the path exactly as the caller wrote it, not its resolved form; for
    // example "../outside/secret.txt" appears as typed.
    if (!c.allowed && !resolved.ok()) {
      EXPECT_EQ(resolved.error().message, "허용되지 않은 경로입니다: " + c.path);
    }
  }
  // An unknown base fails with a different message that names the base, before any path check.
  auto unknown = files_.resolve("a.json", "home");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message, "폴더를 찾을 수 없습니다: home");
}

TEST_F(Folders, ReadWriteListCreate) {
  const fs::path file = files_.resolve("exports/today/로스팅.csv", "downloads").value();
  ASSERT_TRUE(files_.write(file, "a,b\r\n", false).ok());  // missing folders are made
  ASSERT_TRUE(files_.write(file, "1,2\n", true).ok());
  // Both the CRLF and the LF endings come back untouched; read_text does no line-ending
  // conversion.
  EXPECT_EQ(files_.read_text(file).value(), "a,b\r\n1,2\n");
  EXPECT_EQ(files_.read_bytes(file).value(), "a,b\r\n1,2\n");
  // The bytes 0xFF 0xFE are not valid UTF-8, so read_text refuses the file while read_bytes still
  // returns it.
  ASSERT_TRUE(files_.write(file, std::string("\xff\xfe", 2), false).ok());
  EXPECT_FALSE(files_.read_text(file).ok());
  EXPECT_EQ(files_.read_bytes(file).value(), std::string("\xff\xfe", 2));

  ASSERT_TRUE(files_.create_dir(downloads() / "x" / "y", true).ok());
  // Without recursive, the missing parent p makes the creation fail.
  EXPECT_FALSE(files_.create_dir(downloads() / "p" / "q", false).ok());
  auto listed = files_.list_dir(downloads());
  ASSERT_TRUE(listed.ok());
  // Only exports and x exist at the top of downloads (p was never made), and the test expects them
  // in that order.
  ASSERT_EQ(listed.value().size(), 2u);
  EXPECT_EQ(listed.value()[0].name, "exports");
  EXPECT_TRUE(listed.value()[0].is_directory);
  EXPECT_EQ(listed.value()[1].name, "x");
  EXPECT_FALSE(files_.read_bytes(downloads() / "missing.bin").ok());
  EXPECT_FALSE(files_.list_dir(downloads() / "missing").ok());
}

TEST(SplitLines, DropsLineEndsButNotEmptyLines) {
  // A trailing newline adds no empty line, but an empty line between two newlines is kept.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\n\nc", {"a", "b", "", "c"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(split_lines(text), lines) << text;
}

}  // namespace
}  // namespace crema::host
