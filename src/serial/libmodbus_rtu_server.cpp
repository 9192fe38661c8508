/*
 * Runs a libmodbus RTU server on one end of a socat pty pair made in a fresh temporary folder. The
 * constructor waits until socat has created both links, opens the server end at 9600 8N1, fills 16
 * holding and input registers, and starts a thread that answers requests. The destructor stops
 * that thread before closing the context, then ends socat and removes the folder.
 */
#include "libmodbus_rtu_server.hpp"

#include <modbus/modbus.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace crema::serial::testing {
namespace {

namespace fs = std::filesystem;

struct ModbusDeleter {
  void operator()(modbus_t* ctx) const {
    // The connection is closed before the context is freed.
    modbus_close(ctx);
    modbus_free(ctx);
  }
};

struct MappingDeleter {
  void operator()(modbus_mapping_t* mapping) const { modbus_mapping_free(mapping); }
};

fs::path make_folder() {
  char templ[] = "/tmp/crema-serial-XXXXXX";
  // mkdtemp replaces the Xs in place, so templ holds the new folder's path afterwards.
  if (mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp failed");
  return templ;
}

void wait_for_links(const fs::path& a, const fs::path& b) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(fs::exists(a) && fs::exists(b))) {
    // Gives socat up to 10 s to create both links, checking every 10 ms.
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("socat made no pty links");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

struct LibmodbusRtuServer::Context {
  std::unique_ptr<modbus_t, ModbusDeleter> ctx;
  std::unique_ptr<modbus_mapping_t, MappingDeleter> mapping;
};

LibmodbusRtuServer::LibmodbusRtuServer(int slave_id) : folder_(make_folder()) {
  const fs::path server_end = folder_ / "server";
  socat_ = std::make_unique<crema::testing::ChildProcess>(std::vector<std::string>{
      "socat", "pty,raw,echo=0,link=" + server_end.string(), "pty,raw,echo=0,link=" + path()});
  wait_for_links(server_end, path());

  context_ = std::make_unique<Context>();
  context_->ctx.reset(modbus_new_rtu(server_end.c_str(), 9600, 'N', 8, 1));
  if (!context_->ctx || modbus_set_slave(context_->ctx.get(), slave_id) != 0 ||
      modbus_connect(context_->ctx.get()) != 0) {
    throw std::runtime_error("libmodbus cannot open " + server_end.string());
  }
  // Wakes the receive loop now and then so it notices it should stop.
  modbus_set_indication_timeout(context_->ctx.get(), 0, 100000);
  context_->mapping.reset(modbus_mapping_new(0, 0, kRegisters, kRegisters));
  for (int i = 0; i < kRegisters; ++i) {
    // For example, register 2 holds 100 × 2 + 7 = 207.
    context_->mapping->tab_registers[i] = register_value(i);
    context_->mapping->tab_input_registers[i] = register_value(i);
  }
  thread_ = std::thread([this] { serve(); });
}

LibmodbusRtuServer::~LibmodbusRtuServer() {
  stopping_ = true;
  // The join comes before context_.reset() because serve() uses the context until it returns.
  thread_.join();
  context_.reset();
  socat_.reset();
  fs::remove_all(folder_);
}

void LibmodbusRtuServer::serve() {
  uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
  while (!stopping_) {
    int length = modbus_receive(context_->ctx.get(), query);
    if (length > 0) {
      modbus_reply(context_->ctx.get(), query, length, context_->mapping.get());
    } else if (length < 0 && errno != ETIMEDOUT) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a broken line fails at once: do not spin
    }
  }
}

}  // namespace crema::serial::testing
