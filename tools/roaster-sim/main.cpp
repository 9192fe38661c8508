// roaster-sim: a simulated coffee roaster for tests, benchmarks and the demo. Today it speaks Modbus RTU or
// ASCII on a pty; the subcommand names the transport.
#include <signal.h>
#include <sys/signalfd.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "catalog_map.hpp"
#include "cli_options.hpp"
#include "clock.hpp"
#include "register_map.hpp"
#include "roast_model.hpp"
#include "rtu_server.hpp"

namespace {

using namespace crema::sim;
using crema::UniqueFd;

int fail(const std::string& why) {
  std::fprintf(stderr, "[roaster-sim] %s\n%s\n", why.c_str(), std::string(kUsage).c_str());
  return 2;
}

// SIGTERM and SIGINT arrive through a signalfd, so the event loop ends and every owner cleans up.
UniqueFd stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return UniqueFd(signalfd(-1, &set, SFD_CLOEXEC));
}

// A catalogue model brings its map, line settings and framing; what the command line names wins.
crema::Result<RegisterMap> catalogue_model(RtuOptions& o) {
  auto view =
      load_catalog_model(o.catalog_path.value_or(ROASTER_SIM_CATALOG), *o.brand, *o.model, o.word_order);
  if (!view) return view.error();
  if (!o.baud_given) o.line.baud = view.value().line.baud;
  if (!o.parity_given) o.line.parity = view.value().line.parity;
  if (!o.data_bits_given) o.line.data_bits = view.value().line.data_bits;
  if (!o.framing) o.framing = view.value().framing;
  std::fprintf(stderr, "[roaster-sim] presenting %s\n", view.value().label.c_str());
  return std::move(view.value().map);
}

int run_rtu(std::span<const std::string_view> args) {
  auto options = parse_rtu_options(args);
  if (!options) return fail(options.error().message);
  RtuOptions& o = options.value();
  auto map =
      o.brand ? catalogue_model(o)
      : o.map_path
          ? RegisterMap::load(*o.map_path, o.slave)
          : crema::Result<RegisterMap>(RegisterMap::standard(o.slave.value_or(RegisterMap::default_slave)));
  if (!map) return fail(map.error().message);
  UniqueFd signals = stop_signals();
  if (!signals) return fail("cannot watch signals");
  ScaledSteadyClock clock(o.time_scale);
  RoastModel model(clock, {.charge_after_s = o.charge_after_s});
  RtuServer server(o, std::move(map.value()), model, std::move(signals));
  return server.run();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty() || args[0] != "rtu") return fail("which transport? only \"rtu\" exists so far");
  return run_rtu(std::span(args).subspan(1));
}
