/*
 * Checks that an S7 catalogue row turns into the right memory: each channel's bytes at its DB
 * offset, blocks that end where the last kept variable ends, and rows refused when they are not
 * S7. It also checks that client writes on the Giesen layout cover the readings until
 * clear_writes.
 */
#include "s7_layout.hpp"

#include <gtest/gtest.h>

#include "s7_memory.hpp"

namespace crema::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// One S7 row in the catalogue's shape: BT REAL in DB5, ET INT ×0.1 in DB6, an inlet temperature that
// follows ET, a pressure that reads 50, and a channel on BT's bytes that must not overwrite it.
constexpr std::string_view kCatalog = R"([
  {"brand": "Acme", "models": [
    {"model": "PLC", "label": "Acme PLC", "protocol": "s7",
     "bt": {"slaveId": 0, "functionCode": 0, "address": 8, "scaleFactor": 1, "dataType": "float", "s7": {"area": 6, "db": 5}},
     "et": {"slaveId": 0, "functionCode": 0, "address": 2, "scaleFactor": 0.1, "dataType": "int", "s7": {"area": 6, "db": 6}},
     "extraChannels": [
       {"key": "inletTemp", "address": 12, "scaleFactor": 1, "dataType": "float", "s7": {"area": 6, "db": 5}},
       {"key": "pressure", "address": 0, "scaleFactor": 1, "dataType": "int", "s7": {"area": 6, "db": 6}},
       {"key": "air", "address": 10, "scaleFactor": 1, "dataType": "int", "s7": {"area": 6, "db": 5}},
       {"key": "gas", "address": 40, "scaleFactor": 1, "dataType": "int"}
     ]},
    {"model": "TCP", "protocol": "modbus-tcp",
     "bt": {"slaveId": 1, "functionCode": 3, "address": 0, "scaleFactor": 1, "dataType": "int"},
     "et": {"slaveId": 1, "functionCode": 3, "address": 1, "scaleFactor": 1, "dataType": "int"}}
  ]}
])";

const Temperatures kValues{.bt = 200, .et = 187.4};

TEST(S7CatalogLayoutTest, PlacesEachChannelWhereTheRowSays) {
  auto layout = s7_catalog_layout(kCatalog, "Acme", "PLC");
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_EQ(layout.value().label, "Acme PLC");
  S7Memory memory(std::move(layout.value()));
  struct Case {
    const char* what;
    uint16_t db;
    uint32_t offset;
    size_t length;
    Bytes bytes;
  };
  // 0x0752 is 1874, ET's 187.4 times 10, because the row's 0.1 scale factor is inverted for
  // display. 0x0032 is the steady 50.
  const Case cases[] = {
      {"BT as REAL", 5, 8, 4, {0x43, 0x48, 0x00, 0x00}},
      {"inlet follows ET", 5, 12, 4, {0x43, 0x3B, 0x66, 0x66}},
      {"ET ×0.1 shown ×10", 6, 2, 2, {0x07, 0x52}},
      {"pressure steady 50", 6, 0, 2, {0x00, 0x32}},
  };
  for (const Case& c : cases) {
    auto read = memory.read(c.db, c.offset, c.length, kValues);
    ASSERT_TRUE(read) << c.what;
    EXPECT_EQ(*read, c.bytes) << c.what;
  }
  // DB5 ends with the inlet temperature: the overlapping channel and the one without a location add nothing.
  EXPECT_FALSE(memory.read(5, 16, 1, kValues));
  EXPECT_FALSE(memory.read(6, 4, 1, kValues));
  EXPECT_FALSE(memory.read(40, 0, 1, kValues));
}

TEST(S7CatalogLayoutTest, RefusesRowsThatAreNotS7) {
  struct Case {
    std::string_view brand;
    std::string_view model;
    const char* message;
  };
  const Case cases[] = {
      {"Acme", "TCP", "Acme / TCP speaks modbus-tcp, not S7"},
      {"Acme", "Nothing", "catalogue has no model Acme / Nothing"},
  };
  for (const Case& c : cases) {
    auto layout = s7_catalog_layout(kCatalog, c.brand, c.model);
    ASSERT_FALSE(layout) << c.model;
    EXPECT_EQ(layout.error().message, c.message);
  }
  // Text that does not parse is refused.
  EXPECT_FALSE(s7_catalog_layout("{", "Acme", "PLC"));
}

TEST(S7MemoryTest, WritesCoverReadingsUntilCleared) {
  S7Memory memory(S7Layout::giesen());
  ASSERT_TRUE(memory.write(4, 6, Bytes{0x42, 0x48, 0x00, 0x00}));  // ET as 50.0
  // 0xFFFE is −2 as a signed 16-bit INT.
  ASSERT_TRUE(memory.write(2, 18, Bytes{0xFF, 0xFE}));             // drum speed −2
  // A write may cover bytes that no variable uses, as long as it stays inside the block.
  ASSERT_TRUE(memory.write(2, 0, Bytes{0x01, 0x02, 0x03}));
  // DB2 is 20 bytes, so two bytes at 19 reach past its end.
  EXPECT_FALSE(memory.write(2, 19, Bytes{0x00, 0x01}));
  EXPECT_EQ(*memory.read(4, 6, 4, kValues), (Bytes{0x42, 0x48, 0x00, 0x00}));
  // The listing is sorted by block, then offset. A write on a variable shows its typed value;
  // other writes show their raw bytes in hex.
  EXPECT_EQ(memory.listing(), (std::vector<std::string>{"DB2.0 010203", "DB2.18 -2", "DB4.6 50"}));
  memory.clear_writes();
  // After clear_writes, ET at DB4.6 shows the model's 187.4 again, the same bytes as the inlet
  // case above, and the drum speed is back at 45.
  EXPECT_EQ(*memory.read(4, 6, 4, kValues), (Bytes{0x43, 0x3B, 0x66, 0x66}));
  EXPECT_EQ(*memory.read(2, 18, 2, kValues), (Bytes{0x00, 45}));
  EXPECT_TRUE(memory.listing().empty());
}

}  // namespace
}  // namespace crema::sim
