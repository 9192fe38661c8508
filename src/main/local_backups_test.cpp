/*
 * Runs LocalBackups against a fresh temporary tree, with a resolver pointing at
 * root/share/CremaLog, which no test creates beforehand, so folder creation is part of each case.
 * The cases cover naming, round trips, listing order and filtering, error prefixes, refusal of
 * paths and ids that leave the folder, and UTF-8 checks.
 */
#include "local_backups.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>

namespace crema::host {
namespace {
namespace fs = std::filesystem;

class LocalBackupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/crema-backups-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the directory; TearDown removes the whole
    // tree, including files written outside the backups folder.
    root_ = fs::path(mkdtemp(templ));
    data_ = root_ / "share" / "CremaLog";
  }
  void TearDown() override { fs::remove_all(root_); }

  LocalBackups backups() {
    // The resolver captures this, so it answers the fixture's data_ path as it is when called.
    return LocalBackups([this] { return std::optional<fs::path>(data_); });
  }
  fs::path folder() const { return data_ / "backups"; }
  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  fs::path root_, data_;
};

TEST_F(LocalBackupsTest, FirstSaveCreatesFoldersAndNamesTheFileByIdAndTime) {
  auto b = backups();
  auto saved = b.save_local_backup("log-42", R"({"name":"에티오피아"})");
  ASSERT_TRUE(saved) << saved.error().message;
  // The saved path must be the backups folder, then the id, eight date digits and six time digits.
  EXPECT_TRUE(std::regex_match(saved.value(), std::regex(folder().string() + "/log-42_\\d{8}_\\d{6}\\.json")));
  auto read = b.read_local_backup(saved.value());
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value(), R"({"name":"에티오피아"})");
  EXPECT_EQ(b.get_backup_directory().value(), folder().string());
}

TEST_F(LocalBackupsTest, FileNameUsesLocalDateAndTime) {
  // TZ is set and tzset called so that localtime_r inside backup_file_name uses that zone; both
  // are undone afterwards so later tests see the default zone.
  setenv("TZ", "Asia/Seoul", 1);
  tzset();
  // 2025-03-01 14:25:30 in Seoul.
  EXPECT_EQ(backup_file_name("abc", 1740806730), "abc_20250301_142530.json");
  unsetenv("TZ");
  tzset();
}

TEST_F(LocalBackupsTest, ListKeepsOnlyLowerCaseJsonNewestFirst) {
  auto b = backups();
  // Listing before any save creates the folder and returns an empty list.
  EXPECT_TRUE(b.list_local_backups().value().empty());
  for (const char* name : {"a_20250101_000000.json", "a_20250102_000000.json", "x.JSON", "x.json.bak", "b.txt"})
    write(folder() / name, "{}");
  auto listed = b.list_local_backups();
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed.value(), (std::vector<std::string>{(folder() / "a_20250102_000000.json").string(),
                                                      (folder() / "a_20250101_000000.json").string()}));
}

TEST_F(LocalBackupsTest, ReadAndDeleteErrors) {
  auto b = backups();
  // C3 followed by 28 is a two-byte lead with no continuation byte, so the read fails validation
  // rather than opening.
  write(folder() / "bad.json", std::string("{\"a\":\"\xC3\x28\"}"));
  auto bad = b.read_local_backup((folder() / "bad.json").string());
  ASSERT_FALSE(bad);
  // rfind(prefix, 0) == 0 checks that the message begins with the prefix.
  EXPECT_EQ(bad.error().message.rfind("백업 파일 읽기 실패: ", 0), 0u);

  auto missing_read = b.read_local_backup((folder() / "none.json").string());
  ASSERT_FALSE(missing_read);
  EXPECT_EQ(missing_read.error().message.rfind("백업 파일 열기 실패: ", 0), 0u);

  auto missing = b.delete_local_backup((folder() / "none.json").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message.rfind("백업 파일 삭제 실패: ", 0), 0u);
}

TEST_F(LocalBackupsTest, PathsOutsideTheFolderAreRefused) {
  auto b = backups();
  ASSERT_TRUE(b.get_backup_directory());
  fs::path secret = root_ / "secret.json";
  write(secret, "{\"secret\":1}");
  // A symlink to an outside file and a directory symlink to the root both sit inside the folder,
  // so these paths only look contained.
  fs::create_symlink(secret, folder() / "link.json");
  fs::create_directory_symlink(root_, folder() / "up");

  const std::string escapes[] = {secret.string(), (folder() / ".." / ".." / ".." / "secret.json").string(),
                                 (folder() / "link.json").string(), (folder() / "up" / "secret.json").string(),
                                 folder().string(), "../../../secret.json"};
  for (const auto& path : escapes) {
    auto read = b.read_local_backup(path);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error().message.rfind("백업 파일 열기 실패: ", 0), 0u) << path;
    auto removed = b.delete_local_backup(path);
    ASSERT_FALSE(removed) << path;
    EXPECT_EQ(removed.error().message.rfind("백업 파일 삭제 실패: ", 0), 0u) << path;
  }
  // Nothing outside the folder was removed through any of the escapes.
  EXPECT_TRUE(fs::exists(secret));
  EXPECT_TRUE(fs::exists(root_));
}

TEST_F(LocalBackupsTest, LogIdThatWouldNameAnotherFolderIsRefused) {
  auto b = backups();
  for (const char* id : {"../x", "a/b", "a\\b", "..", ""}) {
    auto saved = b.save_local_backup(id, "{}");
    ASSERT_FALSE(saved) << id;
    EXPECT_EQ(saved.error().message.rfind("백업 파일 생성 실패: ", 0), 0u) << id;
  }
  // No file was written for any refused id.
  EXPECT_TRUE(b.list_local_backups().value().empty());
}

TEST_F(LocalBackupsTest, FolderErrors) {
  LocalBackups homeless([] { return std::optional<fs::path>(); });
  EXPECT_EQ(homeless.list_local_backups().error().message, "로컬 데이터 디렉토리를 찾을 수 없습니다");

  write(root_ / "file", "");
  // A data path below a regular file makes create_directories fail, which gives the
  // folder-creation prefix.
  LocalBackups blocked([this] { return std::optional<fs::path>(root_ / "file" / "CremaLog"); });
  auto saved = blocked.save_local_backup("a", "{}");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message.rfind("백업 디렉토리 생성 실패: ", 0), 0u);
}

TEST(Utf8, Validation) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The cases include ASCII, Hangul, a valid four-byte sequence, a bad continuation, an overlong
  // form, a surrogate, a truncated sequence and an invalid lead byte.
  const Case cases[] = {{"", true},           {"plain", true},          {"로스팅", true},
                        {"\xF0\x9F\x98\x80", true}, {"\xC3\x28", false},     {"\xC0\xAF", false},
                        {"\xED\xA0\x80", false},    {"\xE2\x82", false},     {"\xFF", false}};
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace crema::host
