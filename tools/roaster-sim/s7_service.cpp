/*
 * Simulates one S7 PLC connection: socket bytes go through a TPKT receiver into COTP units, data
 * units are joined into whole S7 PDUs, and each parsed job gets one framed reply. A connection
 * request must come first; it sets connected_ and is answered with a connection confirm. Setup
 * communication fixes the PDU size that later read replies are checked against. Reads take BT and
 * ET from the roast model, or NaN under the fault, and writes go to the memory the service hands
 * every session. A framing or parse error, a disconnect request or an oversized PDU closes the
 * connection with a log line instead of a reply.
 */
#include "s7_service.hpp"

#include <algorithm>
#include <limits>

#include "s7_pdu.hpp"

namespace crema::sim {
namespace {

// Error class and code of a job this PLC does not carry out, and of a reply that would not fit the PDU.
constexpr uint8_t kServiceErrorClass = 0x81;
constexpr uint8_t kServiceNotImplemented = 0x04;
constexpr uint8_t kSupplyErrorClass = 0x85;
constexpr uint8_t kPduSizeError = 0x00;
constexpr size_t kReadReplyOverhead = 14;  // header and parameters of a read reply
constexpr uint16_t kOwnReference = 0x0001;
// Bounds the reassembly buffer, so a client that never sets the last-unit flag cannot grow
// pending_ without limit.
constexpr size_t kMaxPendingPdu = 65536;

class S7Session : public TcpSession {
 public:
  S7Session(S7Memory& memory, const RoastModel& model, const Faults& faults)
      : memory_(memory), model_(model), faults_(faults) {}

  SessionOutput feed(std::span<const uint8_t> bytes) override {
    SessionOutput out;
    // The receiver yields only complete TPKT payloads and keeps any partial frame for the next
    // call; an error there means the stream is not TPKT at all.
    auto payloads = receiver_.feed(bytes);
    if (!payloads) {
      refuse(out, payloads.error().message);
      return out;
    }
    for (const Bytes& payload : payloads.value()) {
      // Stops at the first refusal, so payloads after it in the same chunk are dropped, while
      // replies already queued for earlier payloads stay in out.
      if (!take(payload, out)) return out;
    }
    return out;
  }

 private:
  // Always false: the connection goes.
  static bool refuse(SessionOutput& out, std::string why) {
    out.log.push_back(std::move(why));
    out.close = true;
    return false;
  }

  // False once the connection is to be closed.
  bool take(const Bytes& payload, SessionOutput& out) {
    auto unit = parse_cotp(payload);
    if (!unit) return refuse(out, unit.error().message);
    switch (unit.value().kind) {
      case CotpKind::connection_request:
        connect(unit.value(), out);
        return true;
      case CotpKind::disconnect_request:
        return refuse(out, "disconnect request");
      case CotpKind::data:
        break;
    }
    // Data units count only after a connection request; before it the connection is refused.
    if (!connected_) return refuse(out, "data before the connection request");
    pending_.insert(pending_.end(), unit.value().data.begin(), unit.value().data.end());
    // The size check runs after appending, so a PDU of exactly kMaxPendingPdu bytes is still
    // accepted.
    if (pending_.size() > kMaxPendingPdu) return refuse(out, "S7 PDU longer than any this PLC takes");
    // A unit without the last flag only buffers, and nothing is replied until the PDU is complete.
    if (!unit.value().last) return true;
    // std::exchange hands over the joined PDU and leaves pending_ empty for the next one.
    Bytes pdu = std::exchange(pending_, {});
    auto job = parse_s7_job(pdu);
    if (!job) return refuse(out, job.error().message);
    out.replies.push_back({tpkt_frame(cotp_data(answer(job.value(), out)))});
    return true;
  }

  void connect(const CotpUnit& request, SessionOutput& out) {
    connected_ = true;
    std::string where = "connection request";
    // The second called-TSAP byte packs rack and slot: rack in the top three bits, slot in the low
    // five, so 0x02 logs rack 0 slot 2.
    if (request.called_tsap.size() == 2) {
      uint8_t rack_slot = request.called_tsap[1];
      where += ", rack " + std::to_string(rack_slot >> 5) + " slot " + std::to_string(rack_slot & 0x1F);
    }
    out.log.push_back(where);
    out.replies.push_back({tpkt_frame(cotp_connection_confirm(request, kOwnReference)), false});
  }

  Bytes answer(const S7Job& job, SessionOutput& out) {
    switch (job.function) {
      case s7::kSetupCommunication:
        // The session takes the smaller of the asked and offered sizes: 480 asked gives 480, 2000
        // asked gives 960.
        pdu_length_ = std::min(job.pdu_length, kS7MaxPduLength);
        out.log.push_back("setup communication, PDU " + std::to_string(pdu_length_));
        return s7_setup_reply(job.reference, std::min(job.max_amq_calling, kS7MaxAmq),
                              std::min(job.max_amq_called, kS7MaxAmq), pdu_length_);
      case s7::kReadVar:
        out.log.push_back("read var, " + std::to_string(job.items.size()) + " items");
        return read(job);
      case s7::kWriteVar:
        out.log.push_back("write var, " + std::to_string(job.items.size()) + " items");
        return write(job);
      default:
        out.log.push_back("function " + std::to_string(job.function) + " not implemented");
        return s7_error_reply(job.reference, kServiceErrorClass, kServiceNotImplemented);
    }
  }

  // Item checks both directions share; success means the item may touch memory.
  static uint8_t check_item(const S7Item& item) {
    if (item.area != s7::kAreaDataBlock) return s7::kObjectDoesNotExist;
    // A transport size with no byte length here, such as a single bit, is refused before memory is
    // touched.
    if (item.byte_length() == 0) return s7::kTypeNotSupported;
    // Only whole-byte addresses pass, since memory is read and written by byte offset.
    if (item.bit_address % 8 != 0) return s7::kAddressOutOfRange;
    return s7::kSuccess;
  }

  Bytes read(const S7Job& job) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // The temperatures are taken once per job, so every item of one read sees the same BT and ET.
    Temperatures values = faults_.nan ? Temperatures{.bt = nan, .et = nan} : model_.temperatures();
    std::vector<S7ReadResult> results;
    size_t reply_size = kReadReplyOverhead;
    for (const S7Item& item : job.items) {
      S7ReadResult r{.return_code = check_item(item)};
      if (r.return_code == s7::kSuccess) {
        auto bytes = memory_.read(item.db, item.byte_offset(), item.byte_length(), values);
        if (bytes) {
          r.data = std::move(*bytes);
          r.real = item.transport_size == s7::kReal;
        } else {
          r.return_code = s7::kObjectDoesNotExist;
        }
      }
      // Each item adds a 4-byte header and its data padded to an even length: a one-byte item adds
      // 4 + 1 + 1 = 6, a failed item with no data adds 4.
      reply_size += 4 + r.data.size() + r.data.size() % 2;
      results.push_back(std::move(r));
    }
    // The whole job is refused when the reply would overflow the negotiated PDU: 20 items of 8
    // bytes give 14 + 20 × 12 = 254, over a PDU of 120.
    if (reply_size > pdu_length_) return s7_error_reply(job.reference, kSupplyErrorClass, kPduSizeError);
    return s7_read_reply(job.reference, results);
  }

  Bytes write(const S7Job& job) {
    std::vector<uint8_t> codes;
    for (size_t i = 0; i < job.items.size(); ++i) {
      const S7Item& item = job.items[i];
      uint8_t code = check_item(item);
      // The data length must match the item's byte length exactly; a mismatch is refused before
      // memory is written.
      if (code == s7::kSuccess && job.data[i].bytes.size() != item.byte_length())
        code = s7::kTypeInconsistent;
      // Memory refuses writes outside its layout, and that comes back as object-does-not-exist,
      // item by item.
      if (code == s7::kSuccess && !memory_.write(item.db, item.byte_offset(), job.data[i].bytes)) {
        code = s7::kObjectDoesNotExist;
      }
      codes.push_back(code);
    }
    return s7_write_reply(job.reference, codes);
  }

  S7Memory& memory_;
  const RoastModel& model_;
  const Faults& faults_;
  TpktReceiver receiver_;
  bool connected_ = false;
  // Holds until a setup communication arrives, and afterwards the negotiated value.
  uint16_t pdu_length_ = kS7DefaultPduLength;
  Bytes pending_;  // an S7 PDU spread over several data units
};

}  // namespace

std::unique_ptr<TcpSession> S7Service::open_session() {
  return std::make_unique<S7Session>(memory_, model_, faults_);
}

}  // namespace crema::sim
