// The search for a roaster: every USB port in turn gets one Modbus RTU "read one register" request, and the
// first port whose reply echoes the slave id and function code wins. Exception replies prove a device is
// there but not the wanted roaster, so they are passed over. Ports are opened privately and always closed
// again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "line_settings.hpp"
#include "port_lister.hpp"
#include "result.hpp"

namespace crema::serial {

struct ProbeQuery {
  uint8_t slave_id = 1;
  uint8_t function_code = 3;
  uint16_t address = 0;
};

// The 8-byte request with its CRC, low byte first.
std::vector<uint8_t> probe_request(const ProbeQuery& query);

// Whether a reply counts: at least 5 bytes, the slave id, and the function code or its exception form.
enum class ProbeReply { none, answer, exception };
ProbeReply judge_probe_reply(const ProbeQuery& query, const std::vector<uint8_t>& reply);

// The description text of the first USB port that answered. Errors: "포트 목록 조회 실패: " + reason, or
// "로스터를 찾을 수 없습니다. USB 연결을 확인해주세요.".
Result<std::string> probe_usb_ports(PortLister& lister, const LineSettings& settings,
                                    const ProbeQuery& query);

}  // namespace crema::serial
