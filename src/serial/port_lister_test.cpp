/*
 * Tests describe_port's two shapes, the order and swapping of the fixed and combined listers, the
 * combined lister failing from either side, and that the real system list can be read and holds no
 * ptys. A lister that only fails is used for the error cases.
 */
#include "port_lister.hpp"

#include <gtest/gtest.h>

namespace crema::serial {
namespace {

// The narrowest stand-in for a system whose port enumeration fails.
class FailingPortLister : public PortLister {
 public:
  Result<std::vector<PortInfo>> list_ports() override { return Error{"Permission denied"}; }
};

// Names only, so list order can be compared without the other fields.
std::vector<std::string> names(const std::vector<PortInfo>& ports) {
  std::vector<std::string> out;
  for (const auto& port : ports) out.push_back(port.name);
  return out;
}

TEST(PortLister, DescriptionNamesUsbPortsWithTheirProduct) {
  const std::pair<PortInfo, std::string> cases[] = {
      {{"/dev/cu.usbserial-1410", true, ""}, "/dev/cu.usbserial-1410 (USB Serial)"},
      {{"/dev/ttyUSB0", true, "CP2102 USB to UART Bridge Controller"},
       "/dev/ttyUSB0 (CP2102 USB to UART Bridge Controller)"},
      {{"/dev/ttyS0", false, ""}, "/dev/ttyS0"},
      {{"/dev/ttyS1", false, "ignored for other kinds"}, "/dev/ttyS1"},
  };
  for (const auto& [port, text] : cases) EXPECT_EQ(describe_port(port), text);
}

TEST(PortLister, FixedListCanBeSwappedAndCombinedAfterAnother) {
  auto system = std::make_shared<FixedPortLister>(std::vector<PortInfo>{{"/dev/ttyUSB0", true, ""}});
  auto extra = std::make_shared<FixedPortLister>(std::vector<PortInfo>{{"/dev/pts/3", true, "Sim"}});
  CombinedPortLister combined(system, extra);
  auto listed = combined.list_ports();
  ASSERT_TRUE(listed);
  EXPECT_EQ(names(listed.value()), (std::vector<std::string>{"/dev/ttyUSB0", "/dev/pts/3"}));

  // The combined lister holds the same shared object, so the swapped list shows up at once. The
  // non-USB entry is still listed, because combining does no filtering.
  extra->set_ports({{"/dev/pts/7", true, "Sim"}, {"/dev/pts/8", false, ""}});
  listed = combined.list_ports();
  ASSERT_TRUE(listed);
  EXPECT_EQ(names(listed.value()), (std::vector<std::string>{"/dev/ttyUSB0", "/dev/pts/7", "/dev/pts/8"}));
}

TEST(PortLister, CombinedListFailsWhenEitherPartFails) {
  auto fixed = std::make_shared<FixedPortLister>();
  auto failing = std::make_shared<FailingPortLister>();
  CombinedPortLister failing_second(fixed, failing);
  CombinedPortLister failing_first(failing, fixed);
  // Both orders give the same message, so the error is passed on unchanged from whichever side
  // fails.
  for (CombinedPortLister* lister : {&failing_second, &failing_first}) {
    auto listed = lister->list_ports();
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().message, "Permission denied");
  }
}

// ptys never show up in the system's list: that is why tests present them through a fixed list.
TEST(PortLister, SystemListAnswersWithoutPtys) {
  auto listed = make_system_port_lister()->list_ports();
  ASSERT_TRUE(listed) << listed.error().message;
  for (const auto& port : listed.value()) {
    EXPECT_FALSE(port.name.empty());
    // rfind with position 0 is a prefix test.
    EXPECT_EQ(port.name.rfind("/dev/pts/", 0), std::string::npos) << port.name;
  }
}

}  // namespace
}  // namespace crema::serial
