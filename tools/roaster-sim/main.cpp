// roaster-sim: a simulated coffee roaster for tests, benchmarks and the demo. It speaks Modbus RTU or ASCII
// on a pty, Modbus-TCP, S7 over ISO-on-TCP, or Kaleido over a WebSocket; the subcommand names the transport.
#include <signal.h>
#include <sys/signalfd.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "catalog_map.hpp"
#include "cli_options.hpp"
#include "clock.hpp"
#include "kaleido_service.hpp"
#include "modbus_tcp_service.hpp"
#include "register_map.hpp"
#include "roast_model.hpp"
#include "rtu_server.hpp"
#include "s7_service.hpp"
#include "tcp_server.hpp"

namespace {

using namespace crema::sim;
using crema::UniqueFd;

// Every start-up failure exits with status 2 and prints the usage text after the reason.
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
  // Blocking is what turns the two signals into readable events on the fd; unblocked, they would
  // still take their default action.
  sigprocmask(SIG_BLOCK, &set, nullptr);
  // A write to a peer that has gone then fails with an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  // Callers check the returned handle and refuse to start with "cannot watch signals".
  return UniqueFd(signalfd(-1, &set, SFD_CLOEXEC));
}

// A catalogue model brings its map, line settings and framing; what the command line names wins.
crema::Result<RegisterMap> catalogue_model(RtuOptions& o) {
  // A catalogue path from the command line overrides the built-in ROASTER_SIM_CATALOG; brand is
  // only dereferenced because run_rtu calls this when it is set.
  auto view =
      load_catalog_model(o.catalog_path.value_or(ROASTER_SIM_CATALOG), *o.brand, *o.model, o.word_order);
  if (!view) return view.error();
  // Each line setting takes the catalogue's value only when its own flag was not given, so an
  // explicit baud rate on the command line is kept.
  if (!o.baud_given) o.line.baud = view.value().line.baud;
  if (!o.parity_given) o.line.parity = view.value().line.parity;
  if (!o.data_bits_given) o.line.data_bits = view.value().line.data_bits;
  // This fills o itself, which run_rtu then hands to RtuServer, so the server sees the merged
  // settings.
  if (!o.framing) o.framing = view.value().framing;
  std::fprintf(stderr, "[roaster-sim] presenting %s\n", view.value().label.c_str());
  return std::move(view.value().map);
}

int run_rtu(std::span<const std::string_view> args) {
  auto options = parse_rtu_options(args);
  if (!options) return fail(options.error().message);
  RtuOptions& o = options.value();
  // Precedence: a catalogue brand, then a map file, then the standard map for the given slave or
  // the default one.
  auto map =
      o.brand ? catalogue_model(o)
      : o.map_path
          ? RegisterMap::load(*o.map_path, o.slave)
          : crema::Result<RegisterMap>(RegisterMap::standard(o.slave.value_or(RegisterMap::default_slave)));
  if (!map) return fail(map.error().message);
  // Signals are set up only after options and map are valid, so a bad command line exits without
  // touching the signal mask.
  UniqueFd signals = stop_signals();
  if (!signals) return fail("cannot watch signals");
  ScaledSteadyClock clock(o.time_scale);
  RoastModel model(clock, {.charge_after_s = o.charge_after_s});
  // The server takes the map and the signal fd by move; clock and model are declared first, so
  // they outlive it.
  RtuServer server(o, std::move(map.value()), model, std::move(signals));
  return server.run();
}

// Same precedence as the RTU path, but a catalogue entry supplies only the map, since TCP has no
// line settings.
crema::Result<RegisterMap> tcp_register_map(const TcpOptions& o) {
  if (o.catalog) {
    auto view = load_catalog_model(o.catalog->catalog_path.value_or(ROASTER_SIM_CATALOG), o.catalog->brand,
                                   o.catalog->model, o.word_order);
    if (!view) return view.error();
    std::fprintf(stderr, "[roaster-sim] presenting %s\n", view.value().label.c_str());
    return std::move(view.value().map);
  }
  if (o.map_path) return RegisterMap::load(*o.map_path, o.slave);
  return RegisterMap::standard(o.slave.value_or(RegisterMap::default_slave));
}

int run_tcp(std::span<const std::string_view> args) {
  auto options = parse_tcp_options(args);
  if (!options) return fail(options.error().message);
  const TcpOptions& o = options.value();
  auto map = tcp_register_map(o);
  if (!map) return fail(map.error().message);
  UniqueFd signals = stop_signals();
  if (!signals) return fail("cannot watch signals");
  ScaledSteadyClock clock(o.model.time_scale);
  RoastModel model(clock, {.charge_after_s = o.model.charge_after_s});
  Faults faults;
  // The service and the server get the same model and faults objects, declared before both so they
  // outlive them.
  ModbusTcpService service(std::move(map.value()), model, faults);
  TcpServer server(o.endpoint, service, model, faults, std::move(signals), o.verbose);
  return server.run();
}

int run_s7(std::span<const std::string_view> args) {
  auto options = parse_s7_options(args);
  if (!options) return fail(options.error().message);
  const S7Options& o = options.value();
  // Without a catalogue entry the built-in layout from S7Layout is used.
  auto layout = o.catalog ? load_s7_catalog_layout(o.catalog->catalog_path.value_or(ROASTER_SIM_CATALOG),
                                                   o.catalog->brand, o.catalog->model)
                          : crema::Result<S7Layout>(S7Layout::giesen());
  if (!layout) return fail(layout.error().message);
  std::fprintf(stderr, "[roaster-sim] presenting %s\n", layout.value().label.c_str());
  UniqueFd signals = stop_signals();
  if (!signals) return fail("cannot watch signals");
  ScaledSteadyClock clock(o.model.time_scale);
  RoastModel model(clock, {.charge_after_s = o.model.charge_after_s});
  Faults faults;
  S7Service service(std::move(layout.value()), model, faults);
  TcpServer server(o.endpoint, service, model, faults, std::move(signals), o.verbose);
  return server.run();
}

int run_kaleido(std::span<const std::string_view> args) {
  auto options = parse_kaleido_options(args);
  if (!options) return fail(options.error().message);
  const KaleidoOptions& o = options.value();
  // A catalogue entry is only checked here, not loaded: it must name the "kaleido" protocol, and
  // KaleidoService needs nothing else from it.
  if (o.catalog) {
    auto protocol = catalog_model_protocol(o.catalog->catalog_path.value_or(ROASTER_SIM_CATALOG),
                                           o.catalog->brand, o.catalog->model);
    if (!protocol) return fail(protocol.error().message);
    if (protocol.value() != "kaleido")
      return fail(o.catalog->model + " speaks " + protocol.value() + ", not Kaleido");
  }
  UniqueFd signals = stop_signals();
  if (!signals) return fail("cannot watch signals");
  ScaledSteadyClock clock(o.model.time_scale);
  RoastModel model(clock, {.charge_after_s = o.model.charge_after_s});
  Faults faults;
  // o.path is the only upgrade target sessions accept; any other target is refused.
  KaleidoService service(o.path, model, faults);
  TcpServer server(o.endpoint, service, model, faults, std::move(signals), o.verbose);
  return server.run();
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is skipped; the first remaining word picks the transport and the rest go to that
  // transport's parser.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // With no arguments the subspan starts at 0 of an empty span, which is still valid; the checks
  // below then fall through to fail.
  auto rest = std::span(args).subspan(args.empty() ? 0 : 1);
  if (!args.empty() && args[0] == "rtu") return run_rtu(rest);
  if (!args.empty() && args[0] == "tcp") return run_tcp(rest);
  if (!args.empty() && args[0] == "s7") return run_s7(rest);
  if (!args.empty() && args[0] == "kaleido") return run_kaleido(rest);
  return fail("which transport? rtu, tcp, s7 or kaleido");
}
