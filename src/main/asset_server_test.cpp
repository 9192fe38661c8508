/*
 * Tests AssetServer on a small site packed into the real index and blob format. It covers the
 * lookup order, the policy on HTML and the 404 case, plus content types by extension.
 */
#include "asset_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "brotli.hpp"
#include "content_type.hpp"

namespace crema::host {
namespace {

// A small built site in the packed format, served by the real table.
class SmallSite : public ::testing::Test {
 protected:
  // Rebuilds blob_ and index_ on each call, so a test uses one server at a time; keys listed in
  // `drop` are left out so a test can check missing pages.
  static AssetServer server(const std::vector<std::string>& drop = {}) {
    blob_.clear();
    std::vector<AssetEntry> entries;
    for (const auto& [rel, body] : kFiles) {
      const std::string key = "/" + rel;
      if (std::find(drop.begin(), drop.end(), key) != drop.end()) continue;
      const std::string compressed = brotli_compress(body, 5);
      // Each entry records its key, where its compressed bytes start in blob_, the compressed
      // length and the plain length.
      entries.push_back({key, blob_.size(), compressed.size(), body.size()});
      blob_ += compressed;
    }
    index_ = encode_asset_index(entries);
    auto table = AssetTable::open(index_, blob_);
    EXPECT_TRUE(table.ok());
    return AssetServer(std::move(table.value()), "default-src 'self'");
  }

  static inline const std::map<std::string, std::string> kFiles = {
      {"index.html", "<p>root</p>"},
      {"ko/login/index.html", "<p>로그인</p>"},
      {"about.html", "<p>about</p>"},
      {"manifest.json", "{}"},
      {"_app/static/chunk.js", "export const x = 1;"},
      {"downloads/guide/index.html", "<p>guide</p>"},
  };
  // Static, so the packed bytes outlive the AssetServer that server() returns.
  static inline std::string blob_;
  static inline std::string index_;
};

TEST_F(SmallSite, LookupOrder) {
  const AssetServer assets = server();
  // Each pair is a request path and the key expected to answer it. The cases cover cutting the
  // query and fragment, a decoded "%6C", the ".html" and "/index.html" tries, and unknown routes
  // landing on the root page instead of a 404, a missing script among them.
  const std::pair<const char*, const char*> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/ko/login", "/ko/login/index.html"},
      {"/ko/login/", "/ko/login/index.html"},
      {"/ko/login/index.html", "/ko/login/index.html"},
      {"/ko/login?next=/roasting", "/ko/login/index.html"},
      {"/ko/login/#top", "/ko/login/index.html"},
      {"/ko/%6Cogin", "/ko/login/index.html"},
      {"/about", "/about.html"},
      {"/manifest.json", "/manifest.json"},
      {"/downloads/guide/", "/downloads/guide/index.html"},
      {"/ko/made-up/route", "/index.html"},
      {"/_app/static/missing.js", "/index.html"},
  };
  for (const auto& [request, key] : cases) EXPECT_EQ(assets.resolve(request), key) << request;
}

TEST_F(SmallSite, HtmlCarriesThePolicyAndOtherFilesDoNot) {
  const AssetServer assets = server();
  const AssetAnswer page = assets.answer("/ko/login");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<p>로그인</p>");
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_EQ(page.content_security_policy, "default-src 'self'");

  // A script gets its content type but no policy, since the policy goes only on HTML.
  const AssetAnswer script = assets.answer("/_app/static/chunk.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.body, "export const x = 1;");
  EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
  EXPECT_FALSE(script.content_security_policy);

  // The fallback to the root page is HTML too.
  EXPECT_EQ(assets.answer("/en/nowhere").content_security_policy, "default-src 'self'");
}

TEST_F(SmallSite, WithoutARootPageAnUnknownRouteIsNotFound) {
  // With /index.html dropped, the last fallback has nothing to serve, so an unknown route gets 404
  // while a real page still answers.
  const AssetServer assets = server({"/index.html"});
  EXPECT_EQ(assets.answer("/ko/nowhere").status, 404);
  EXPECT_EQ(assets.answer("/about").status, 200);
}

TEST(ContentType, ByExtension) {
  // The cases expect extensions to match without regard to case. Only the last extension counts,
  // so ".js.map" is JSON, and a dot in a folder name is not an extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/index.html", "text/html; charset=utf-8"},
      {"/a.js", "text/javascript; charset=utf-8"},
      {"/a.mjs", "text/javascript; charset=utf-8"},
      {"/a.css", "text/css; charset=utf-8"},
      {"/a.json", "application/json; charset=utf-8"},
      {"/a.svg", "image/svg+xml"},
      {"/a.png", "image/png"},
      {"/a.JPG", "image/jpeg"},
      {"/a.webp", "image/webp"},
      {"/favicon.ico", "image/x-icon"},
      {"/f.woff", "font/woff"},
      {"/f.woff2", "font/woff2"},
      {"/f.ttf", "font/ttf"},
      {"/robots.txt", "text/plain; charset=utf-8"},
      {"/sitemap.xml", "application/xml; charset=utf-8"},
      {"/site.webmanifest", "application/manifest+json; charset=utf-8"},
      {"/a.js.map", "application/json; charset=utf-8"},
      {"/m.wasm", "application/wasm"},
      {"/archive.bin", "application/octet-stream"},
      {"/no-extension", "application/octet-stream"},
      {"/v1.2/README", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace crema::host
