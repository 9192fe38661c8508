/*
 * Tests the folder lookups under controlled environment variables, and tests confine_path on a
 * real temporary tree with a symbolic link that leads out of it.
 */
#include "app_folders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace crema::host {
namespace {
namespace fs = std::filesystem;

// Sets a variable, or unsets it for a null value, for one scope and restores the earlier state
// afterwards. It keeps only the name pointer, so the name must outlive it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppFolders, DataFolderFollowsXdgThenHome) {
  ScopedEnv home("HOME", "/home/roaster");
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data");
    EXPECT_EQ(local_data_folder(), fs::path("/data/CremaLog"));
  }
  // An empty value is treated as unset and a relative one is ignored, so both fall back to HOME.
  for (const char* ignored : {"", "relative/path"}) {
    ScopedEnv xdg("XDG_DATA_HOME", ignored);
    EXPECT_EQ(local_data_folder(), fs::path("/home/roaster/.local/share/CremaLog")) << ignored;
  }
}

TEST(AppFolders, DownloadsFromUserDirsElseHome) {
  char templ[] = "/tmp/crema-folders-XXXXXX";
  fs::path home(mkdtemp(templ));
  ScopedEnv h("HOME", home.c_str());
  // With XDG_CONFIG_HOME unset, the user-dirs file is looked for under HOME/.config, which does
  // not exist yet.
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(downloads_folder(), home / "Downloads");
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/받은 파일\"\n";
  EXPECT_EQ(downloads_folder(), home / "받은 파일");
  fs::remove_all(home);
}

TEST(AppFolders, ConfinePath) {
  char templ[] = "/tmp/crema-confine-XXXXXX";
  fs::path root(mkdtemp(templ));
  fs::path base = root / "base";
  fs::create_directories(base / "sub");
  // base/escape points back at root, so a path through it resolves outside base even though it is
  // spelled inside.
  fs::create_directory_symlink(root, base / "escape");
  struct Case {
    fs::path candidate;
    bool inside;
  };
  const Case cases[] = {{base / "a.json", true},         {base / "sub" / ".." / "a.json", true},
                        {"sub/b.json", true},            {base, false},
                        {base / "..", false},            {base / ".." / "base2" / "x", false},
                        {base / "escape" / "x", false},  {"../x", false},
                        {root / "base2", false}};
  for (const auto& c : cases) EXPECT_EQ(confine_path(base, c.candidate).has_value(), c.inside) << c.candidate;
  fs::remove_all(root);
}

}  // namespace
}  // namespace crema::host
