/*
 * Tests StaticSite against a throwaway tree in the temp directory: a site folder with nested index
 * and login pages and a script, a secret file beside that folder, and a symlink inside the site
 * pointing at the secret. Each check builds its own StaticSite, either through body_of or
 * directly, and goes through handle or resolve.
 */
#include "static_site.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace crema::cloud {
namespace {

namespace fs = std::filesystem;

class StaticSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs apart, and remove_all clears leftovers from an earlier
    // run that did not tear down.
    base_ = fs::temp_directory_path() / ("crema-site-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    write("site/index.html", "root");
    write("site/ko/login.html", "login");
    write("site/ko/index.html", "ko");
    write("site/assets/app.js", "js");
    write("secret.txt", "secret");
    // The link sits inside the root but targets a file outside, so confined must refuse it once it
    // is resolved.
    fs::create_symlink(base_ / "secret.txt", base_ / "site/leak.txt");
  }
  void TearDown() override { fs::remove_all(base_); }

  void write(const std::string& relative, const std::string& content) {
    fs::create_directories((base_ / relative).parent_path());
    std::ofstream(base_ / relative) << content;
  }

  std::string body_of(std::string_view target) {
    StaticSite site(base_ / "site");
    // The target serves as both the request target and the path handed to handle; 11 selects
    // HTTP/1.1.
    Request request{http::verb::get, std::string(target), 11};
    return site.handle(request, target).body();
  }

  fs::path base_;
};

TEST_F(StaticSiteTest, FollowsTheHostLookupOrder) {
  struct Case {
    std::string target, body;
  };
  // "/ko%2Flogin" shows that an encoded slash decodes into a real separator, and "/en/roasting"
  // has no file, so it falls back to the root index.
  const std::vector<Case> cases = {
      {"/", "root"},
      {"/ko/login", "login"},
      {"/ko/login/", "login"},
      {"/ko/login?next=%2Froasting", "login"},
      {"/ko", "ko"},
      {"/ko/", "ko"},
      {"/assets/app.js", "js"},
      {"/en/roasting", "root"},
      {"/ko%2Flogin", "login"},
  };
  for (const auto& c : cases) EXPECT_EQ(body_of(c.target), c.body) << c.target;
}

TEST_F(StaticSiteTest, NeverLeavesItsFolder) {
  for (std::string target :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/ko/../../secret.txt", "/leak.txt", "/%00index.html"}) {
    // The only requirement is that the secret never comes back: the ".." forms and the NUL get a
    // 404, while the symlink falls through to the root index.
    EXPECT_NE(body_of(target), "secret") << target;
  }
  StaticSite site(base_ / "site");
  EXPECT_FALSE(site.resolve("/../secret.txt").has_value());
  // resolve returns weakly_canonical paths, which equal the canonical path for an existing file.
  EXPECT_EQ(site.resolve("/leak.txt"), fs::canonical(base_ / "site/index.html"));
}

TEST_F(StaticSiteTest, NamesContentTypesByExtension) {
  EXPECT_EQ(content_type_for("a/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("app.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("font.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("blob"), "application/octet-stream");
  StaticSite site(base_ / "site");
  // A HEAD request still reports the script's content type but carries an empty body.
  Request request{http::verb::head, "/assets/app.js", 11};
  Response response = site.handle(request, "/assets/app.js");
  EXPECT_EQ(response[http::field::content_type], "text/javascript; charset=utf-8");
  EXPECT_TRUE(response.body().empty());
}

}  // namespace
}  // namespace crema::cloud
