/*
 * Tests the host commands end to end through CommandDispatcher. It uses a real FileAccess on a
 * temporary folder and a fake DesktopServices that answers dialogs at once. Each test sends JSON
 * requests through invoke and compares the answer string the page would see. The tests check both
 * what the commands return and what reached the fake desktop.
 */
#include "host_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "command_dispatcher.hpp"

namespace crema::host {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Stands in for the toolkit: dialogs answer at once with what the test set up.
class FakeDesktop : public DesktopServices {
 public:
  // Records the options and always confirms, so any message dialog that gets this far answers
  // true.
  void message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) override {
    messages.push_back(options);
    done(true);
  }
  void open_dialog(const OpenDialogOptions& options,
                   std::function<void(std::vector<std::string>)> done) override {
    last_open = options;
    // Answers with whatever the test stored in open_answer, which is empty by default.
    done(open_answer);
  }
  void save_dialog(const SaveDialogOptions&, std::function<void(std::optional<std::string>)> done) override {
    done(save_answer);
  }
  Result<Unit> open_uri(const std::string& uri) override {
    // Records the URI instead of launching anything, so tests can check which addresses got
    // through.
    opened.push_back(uri);
    return Unit{};
  }
  Result<Unit> reveal_file(const std::string& path) override {
    opened.push_back("reveal:" + path);
    return Unit{};
  }
  void quit() override { ++quits; }
  void relaunch() override { ++relaunches; }

  std::vector<MessageDialogOptions> messages;
  OpenDialogOptions last_open;
  std::vector<std::string> open_answer;
  std::optional<std::string> save_answer;
  std::vector<std::string> opened;
  int quits = 0, relaunches = 0;
};

class HostCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/crema-host-XXXXXX";
    root_ = mkdtemp(templ);
    fs::create_directories(root_ / "outside");
    add_host_commands(registry_, {"Crema Log", "3.8.0", "app.cremalog.desktop"}, desktop_, files_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The page's view: the resolved value, or "error: " + the rejection text.
  std::string invoke(const std::string& cmd, const json& args = json::object()) {
    // This text stays if the handler never replies.
    std::string answer = "<no answer>";
    // Each lane's job runs at once on the calling thread, so dispatch finishes and answer is set
    // before invoke returns.
    const CommandDispatcher::Runner inline_runner = [](std::function<void()> job) { job(); };
    CommandDispatcher(registry_, {inline_runner, inline_runner, inline_runner, inline_runner})
        .dispatch(json{{"cmd", cmd}, {"args", args}}.dump(),
                  [&](Result<json> r) { answer = r ? r.value().dump() : "error: " + r.error().message; });
    return answer;
  }

  fs::path root_;
  FakeDesktop desktop_;
  // These folders do not exist after SetUp; Downloads is made by the first write, which creates
  // missing folders.
  FileAccess files_{[this] { return std::optional(root_ / "data"); },
                    [this] { return std::optional(root_ / "Downloads"); }};
  // Declared last, so it is destroyed first and its handlers never outlive the desktop_ and files_
  // they refer to.
  CommandRegistry registry_;
};

TEST_F(HostCommands, FilesTravelAsTextOrBase64InsideTheAllowedFolders) {
  EXPECT_EQ(invoke("host_write_text_file",
                   {{"path", "exports/생산.csv"}, {"base", "downloads"}, {"contents", "a,b\n"}}),
            "null");
  // The file written relative to downloads is read back through its absolute path.
  EXPECT_EQ(invoke("host_read_text_file", {{"path", (root_ / "Downloads/exports/생산.csv").string()}}),
            "\"a,b\\n\"");
  EXPECT_EQ(invoke("host_read_text_lines", {{"path", "exports/생산.csv"}, {"base", "downloads"}}),
            R"(["a,b"])");

  // The base64 text makes a full round trip through a write and a read unchanged.
  EXPECT_EQ(invoke("host_write_file", {{"path", "report.pdf"}, {"base", "downloads"}, {"data", "JVBERgD/"}}),
            "null");
  EXPECT_EQ(invoke("host_read_file", {{"path", "report.pdf"}, {"base", "downloads"}}), "\"JVBERgD/\"");
  EXPECT_EQ(invoke("host_write_file", {{"path", "x.bin"}, {"base", "data"}, {"data", "%%%"}}),
            "error: invalid args `data` for command `host_write_file`: not base64");

  // The keys come out sorted because nlohmann::json orders object keys by default.
  EXPECT_EQ(invoke("host_list_dir", {{"path", ""}, {"base", "downloads"}}),
            R"([{"isDirectory":true,"isFile":false,"isSymlink":false,"name":"exports"},)"
            R"({"isDirectory":false,"isFile":true,"isSymlink":false,"name":"report.pdf"}])");
  EXPECT_EQ(invoke("host_download_dir"), json((root_ / "Downloads").string()).dump());

  const std::string outside = (root_ / "outside" / "x.txt").string();
  EXPECT_EQ(invoke("host_write_text_file", {{"path", outside}, {"contents", "x"}}),
            "error: 허용되지 않은 경로입니다: " + outside);
  // A refused write leaves no file behind.
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(invoke("host_read_file", {{"path", "../outside/x.txt"}, {"base", "data"}}),
            "error: 허용되지 않은 경로입니다: ../outside/x.txt");
}

TEST_F(HostCommands, AFileTheUserPickedBecomesReadable) {
  const fs::path picked = root_ / "outside" / "orders.csv";
  std::ofstream(picked) << "order,qty\n";
  // rfind with position 0 tests whether the answer starts with "error: ": before any dialog, the
  // outside file is refused.
  EXPECT_TRUE(invoke("host_read_text_file", {{"path", picked.string()}}).rfind("error: ", 0) == 0);

  desktop_.open_answer = {picked.string()};
  EXPECT_EQ(invoke("host_open_dialog",
                   {{"title", "주문 파일"}, {"filters", {{{"name", "CSV"}, {"extensions", {"csv"}}}}}}),
            json(picked.string()).dump());
  // The filter's extensions reach the desktop unchanged.
  EXPECT_EQ(desktop_.last_open.filters.at(0).extensions, std::vector<std::string>{"csv"});
  EXPECT_EQ(invoke("host_read_text_file", {{"path", picked.string()}}), "\"order,qty\\n\"");

  // Duplicate paths are passed back as the dialog gave them.
  desktop_.open_answer = {picked.string(), picked.string()};
  EXPECT_EQ(invoke("host_open_dialog", {{"multiple", true}}),
            json({picked.string(), picked.string()}).dump());
  desktop_.open_answer = {};
  EXPECT_EQ(invoke("host_open_dialog"), "null");
  // A filters list of bare strings fails the shape check.
  EXPECT_EQ(invoke("host_open_dialog", {{"filters", {"csv"}}}),
            "error: invalid args `filters` for command `host_open_dialog`: expected [{name, extensions}]");

  EXPECT_EQ(invoke("host_save_dialog"), "null");
  desktop_.save_answer = (root_ / "outside" / "plan.pdf").string();
  // The fake ignores defaultPath and answers with save_answer; that not-yet-existing file outside
  // the folders then becomes writable.
  EXPECT_EQ(invoke("host_save_dialog", {{"defaultPath", "plan.pdf"}}), json(*desktop_.save_answer).dump());
  EXPECT_EQ(invoke("host_write_file", {{"path", *desktop_.save_answer}, {"data", "JVBERg=="}}), "null");
}

TEST_F(HostCommands, OnlyHttpsAddressesAreOpened) {
  EXPECT_EQ(invoke("host_open_url", {{"url", "https://example.com/guide?q=1"}}), "null");
  EXPECT_EQ(invoke("host_open_url", {{"url", "http://example.com"}}),
            "error: https 주소만 열 수 있습니다: http://example.com");
  // The refused http address never reached open_uri.
  EXPECT_EQ(desktop_.opened, std::vector<std::string>{"https://example.com/guide?q=1"});

  // Covers the too-short, no-host, wrong-scheme, blank, control-character and leading-space cases.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com", true},  {"HTTPS://Example.com/a", true}, {"https://", false},
      {"https:///etc/passwd", false}, {"file:///etc/passwd", false},   {"javascript:alert(1)", false},
      {"https://a b.com", false},     {"https://a.com/\n", false},     {" https://a.com", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(is_openable_url(url), ok) << url;
}

TEST_F(HostCommands, DialogsAndProcessControl) {
  // The fake always confirms, so a yes/no dialog answers true.
  EXPECT_EQ(invoke("host_message_dialog", {{"message", "저장할까요?"}, {"buttons", "yesNo"}}), "true");
  ASSERT_EQ(desktop_.messages.size(), 1u);
  // No title was given, so the handler's default was used.
  EXPECT_EQ(desktop_.messages[0].title, "Crema Log");
  EXPECT_EQ(invoke("host_message_dialog", {{"message", "x"}, {"kind", "fatal"}}),
            "error: invalid args `kind` for command `host_message_dialog`: expected info, warning or error");
  // The invalid kind never reached the fake.
  EXPECT_EQ(desktop_.messages.size(), 1u);

  // The keys appear sorted, independent of the order the handler built them in.
  EXPECT_EQ(invoke("host_app_info"),
            R"({"identifier":"app.cremalog.desktop","name":"Crema Log","version":"3.8.0"})");
  EXPECT_EQ(invoke("host_quit"), "null");
  EXPECT_EQ(invoke("host_relaunch"), "null");
  // Each process command reached the fake exactly once.
  EXPECT_EQ(desktop_.quits, 1);
  EXPECT_EQ(desktop_.relaunches, 1);
}

}  // namespace
}  // namespace crema::host
