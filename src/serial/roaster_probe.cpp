/*
 * Builds the probe request, judges a reply by its first two bytes, and walks the lister's USB
 * ports, asking each in turn. ask() opens the port with the given settings, writes the request,
 * waits 100 ms, then reads once into a 32-byte buffer. Any failure on a port, from opening to a
 * timed-out read, counts as no reply, and the search moves on to the next port.
 */
#include "roaster_probe.hpp"

#include <array>
#include <thread>

#include "modbus_crc.hpp"
#include "serial_port.hpp"

namespace crema::serial {
namespace {

// Gives a slow device time to answer before the one read.
constexpr std::chrono::milliseconds kReplyWait{100};
constexpr size_t kReplyBuffer = 32;
constexpr size_t kMinReply = 5;
constexpr uint8_t kExceptionBit = 0x80;

ProbeReply ask(const PortInfo& info, const LineSettings& settings, const ProbeQuery& query) {
  auto port = SerialPort::open(info.name, settings);
  if (!port) return ProbeReply::none;
  if (!port.value().write_all(probe_request(query))) return ProbeReply::none;
  std::this_thread::sleep_for(kReplyWait);
  std::array<uint8_t, kReplyBuffer> buffer{};
  auto read = port.value().read_some(buffer, settings.timeout);
  // A failed or timed-out read counts as no reply; there is only this one read.
  if (!read || read.value().timed_out) return ProbeReply::none;
  return judge_probe_reply(query, {buffer.begin(), buffer.begin() + read.value().count});
}

}  // namespace

std::vector<uint8_t> probe_request(const ProbeQuery& query) {
  std::vector<uint8_t> frame{query.slave_id,
                             query.function_code,
                             static_cast<uint8_t>(query.address >> 8),
                             static_cast<uint8_t>(query.address & 0xFF),
                             0x00,
                             0x01};
  append_modbus_crc(frame);
  return frame;
}

ProbeReply judge_probe_reply(const ProbeQuery& query, const std::vector<uint8_t>& reply) {
  // The id must match and the reply must hold at least 5 bytes; the CRC is not checked.
  if (reply.size() < kMinReply || reply[0] != query.slave_id) return ProbeReply::none;
  if (reply[1] == query.function_code) return ProbeReply::answer;
  if (reply[1] == (query.function_code ^ kExceptionBit)) return ProbeReply::exception;
  return ProbeReply::none;
}

Result<std::string> probe_usb_ports(PortLister& lister, const LineSettings& settings,
                                    const ProbeQuery& query) {
  auto ports = lister.list_ports();
  if (!ports) return Error{"포트 목록 조회 실패: " + ports.error().message};
  for (const auto& info : ports.value()) {
    if (!info.usb) continue;
    // Only an answer ends the search; an exception reply is passed over like silence.
    if (ask(info, settings, query) == ProbeReply::answer) return describe_port(info);
  }
  return Error{"로스터를 찾을 수 없습니다. USB 연결을 확인해주세요."};
}

}  // namespace crema::serial
