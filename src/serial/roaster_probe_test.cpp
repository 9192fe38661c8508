/*
 * Probe tests against ModbusPtyPeer devices on ptys, run through
 * SerialService::auto_detect_roaster. The ptys are presented through a FixedPortLister so they can
 * count as USB ports. The tests check the order of the search, that non-USB ports are not sent a
 * request, the exact-case parity reading, and the listing error text.
 */
#include "roaster_probe.hpp"

#include <gtest/gtest.h>

#include "modbus_pty_peer.hpp"
#include "serial_service.hpp"

namespace crema::serial {
namespace {

using crema::testing::PtyPair;
using testing::ModbusPtyPeer;
using testing::PeerOptions;

const std::string kNotFound = "로스터를 찾을 수 없습니다. USB 연결을 확인해주세요.";

class FailingPortLister : public PortLister {
 public:
  Result<std::vector<PortInfo>> list_ports() override { return Error{"Permission denied"}; }
};

Result<std::string> probe(std::vector<PortInfo> ports, const std::string& parity = "None",
                          uint8_t slave = 1) {
  SerialService service(std::make_shared<FixedPortLister>(std::move(ports)));
  return service.auto_detect_roaster(9600, parity, 1, slave, 3, 0);
}

TEST(RoasterProbe, AnswersTheFirstUsbPortThatReplies) {
  PtyPair silent;
  ModbusPtyPeer not_usb;
  ModbusPtyPeer roaster;
  // Before the roaster, the search meets a path that cannot be opened, a pty with no device behind
  // it, and a non-USB peer. The first two fail quietly and the third is skipped, so the roaster
  // receives exactly one request.
  auto found = probe({{"/dev/crema-no-such-port", true, ""},
                      {silent.path(), true, ""},
                      {not_usb.path(), false, ""},
                      {roaster.path(), true, "Sim"}});
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(found.value(), roaster.path() + " (Sim)");
  EXPECT_EQ(not_usb.requests_seen(), 0);
  EXPECT_EQ(roaster.requests_seen(), 1);
}

TEST(RoasterProbe, WithoutAnAnsweringUsbPortSaysTheRoasterIsNotFound) {
  ModbusPtyPeer not_usb;
  ModbusPtyPeer other_slave(PeerOptions{.slave_id = 2});
  for (const auto& ports : std::vector<std::vector<PortInfo>>{
           {}, {{not_usb.path(), false, ""}}, {{other_slave.path(), true, ""}}}) {
    auto found = probe(ports);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message, kNotFound);
  }
  EXPECT_EQ(not_usb.requests_seen(), 0);
  // The other slave got the request but stayed silent, because the id differs.
  EXPECT_EQ(other_slave.requests_seen(), 1);
}

// The peer answers only while the line is set to odd parity, which a pty keeps visible.
TEST(RoasterProbe, ProbeParityMustBeCapitalisedExactly) {
  ModbusPtyPeer roaster(PeerOptions{.needs_odd_parity = true});
  // With an empty product, the found text ends in "(USB Serial)".
  auto capitalised = probe({{roaster.path(), true, ""}}, "Odd");
  ASSERT_TRUE(capitalised) << capitalised.error().message;
  EXPECT_EQ(capitalised.value(), roaster.path() + " (USB Serial)");

  // Lower-case "odd" reads as no parity for the probe, so the peer that needs odd parity stays
  // silent.
  auto lower = probe({{roaster.path(), true, ""}}, "odd");
  ASSERT_FALSE(lower);
  EXPECT_EQ(lower.error().message, kNotFound);
}

TEST(RoasterProbe, ListingFailureIsReportedWithTheSystemReason) {
  SerialService service(std::make_shared<FailingPortLister>());
  auto found = service.auto_detect_roaster(9600, "None", 1, 1, 3, 0);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message, "포트 목록 조회 실패: Permission denied");
}

}  // namespace
}  // namespace crema::serial
