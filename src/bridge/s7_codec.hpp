// S7 over ISO-on-TCP, as bytes: TPKT framing, the COTP connect, setup communication, read var and write var
// for one data-block item, and the REAL/INT value encodings. Pure functions; s7_client does the I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "read_plan.hpp"
#include "result.hpp"

namespace crema::bridge::s7 {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kTpktHeader = 4;

// Total frame length from a TPKT header, or an error when the header is not one.
Result<size_t> tpkt_length(std::span<const uint8_t> header);

Bytes connect_request(int rack, int slot);
Result<Unit> parse_connect_confirm(std::span<const uint8_t> frame);

Bytes setup_request(uint16_t pdu_ref, uint16_t pdu_size);
// The PDU size the PLC grants.
Result<uint16_t> parse_setup_response(std::span<const uint8_t> frame);

Bytes read_request(uint16_t pdu_ref, int db, int start, int length);
Result<Bytes> parse_read_response(std::span<const uint8_t> frame, size_t expected_length);

Bytes write_request(uint16_t pdu_ref, int db, int start, std::span<const uint8_t> data);
Result<Unit> parse_write_response(std::span<const uint8_t> frame);

size_t value_size(ValueType type);
// Big-endian (REAL, INT, DINT, …); `raw` holds value_size(type) bytes. Nothing for a value that is no number.
std::optional<double> decode_value(ValueType type, std::span<const uint8_t> raw);
Bytes encode_value(ValueType type, double value);

}  // namespace crema::bridge::s7
