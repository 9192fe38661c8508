// Command-line options of `roaster-sim rtu`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "register_map.hpp"
#include "responder.hpp"
#include "result.hpp"
#include "tcp_server.hpp"
#include "wire_timing.hpp"

namespace crema::sim {

struct RtuOptions {
  std::optional<std::string> link;
  LineSettings line;
  // Which line settings the command line named; a catalogue model supplies the others.
  bool baud_given = false;
  bool parity_given = false;
  bool data_bits_given = false;
  std::optional<Framing> framing;  // else the catalogue model's, else RTU
  uint32_t turnaround_ms = 5;
  std::optional<uint8_t> slave;  // else the map's
  std::optional<std::string> map_path;
  std::optional<std::string> catalog_path;  // else the catalogue the build was made from
  std::optional<std::string> brand;
  std::optional<std::string> model;
  std::optional<WordOrder> word_order;
  double charge_after_s = 30;
  double time_scale = 1;
  bool verbose = false;  // one log line per request
};

// The arguments after "rtu".
Result<RtuOptions> parse_rtu_options(std::span<const std::string_view> args);

// What the thermal model needs, on every transport.
struct ModelOptions {
  double charge_after_s = 30;
  double time_scale = 1;
};

// A model of the page's roaster catalogue.
struct CatalogChoice {
  std::string brand;
  std::string model;
  std::optional<std::string> catalog_path;  // else the catalogue the build was made from
};

struct TcpOptions {
  TcpEndpoint endpoint;
  std::optional<uint8_t> slave;  // else the map's
  std::optional<std::string> map_path;
  std::optional<CatalogChoice> catalog;
  std::optional<WordOrder> word_order;
  ModelOptions model;
  bool verbose = false;  // one log line per request
};

enum class BuiltInS7Layout { giesen };

struct S7Options {
  TcpEndpoint endpoint;
  BuiltInS7Layout layout = BuiltInS7Layout::giesen;  // unless a catalogue model is named
  std::optional<CatalogChoice> catalog;
  ModelOptions model;
  bool verbose = false;  // one log line per request, and the rack and slot of each connection
};

struct KaleidoOptions {
  TcpEndpoint endpoint;
  std::string path = "/ws";              // where the WebSocket is served
  std::optional<CatalogChoice> catalog;  // only checked: it must name a Kaleido row
  ModelOptions model;
  bool verbose = false;  // one log line per connection and per request
};

// The arguments after "tcp", "s7" and "kaleido".
Result<TcpOptions> parse_tcp_options(std::span<const std::string_view> args);
Result<S7Options> parse_s7_options(std::span<const std::string_view> args);
Result<KaleidoOptions> parse_kaleido_options(std::span<const std::string_view> args);

inline constexpr std::string_view kUsage =
    "usage: roaster-sim rtu [--link PATH] [--baud N] [--parity none|even|odd] [--data-bits 7|8]\n"
    "                       [--framing rtu|ascii] [--turnaround-ms N] [--slave N] [--map FILE.json]\n"
    "                       [--brand NAME --model KEY [--catalog FILE.json] [--word-order "
    "ABCD|CDAB|BADC|DCBA]]\n"
    "                       [--charge-after S] [--time-scale X] [--verbose]\n"
    "       roaster-sim tcp [--listen ADDR] [--port N] [--slave N] [--map FILE.json |\n"
    "                       --brand NAME --model KEY [--catalog FILE.json] [--word-order ORDER]]\n"
    "                       [--charge-after S] [--time-scale X] [--verbose]\n"
    "       roaster-sim s7  [--listen ADDR] [--port N] [--layout giesen |\n"
    "                       --brand NAME --model KEY [--catalog FILE.json]]\n"
    "                       [--charge-after S] [--time-scale X] [--verbose]\n"
    "       roaster-sim kaleido [--listen ADDR] [--port N] [--path /ws]\n"
    "                       [--brand NAME --model KEY [--catalog FILE.json]]\n"
    "                       [--charge-after S] [--time-scale X] [--verbose]";

}  // namespace crema::sim
