#include "catalog_map.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "s7_layout.hpp"

namespace crema::sim {
namespace {

using Words = std::vector<uint16_t>;

CatalogModelView view(std::string_view brand, std::string_view model, std::optional<WordOrder> order = {}) {
  auto v = load_catalog_model(ROASTER_SIM_CATALOG, brand, model, order);
  if (!v) throw std::runtime_error(v.error().message);
  return std::move(v.value());
}

const Temperatures kValues{.bt = 187.4, .et = 215.2};

TEST(CatalogMapTest, ServesEachChannelWhereTheCatalogueSaysItIs) {
  CatalogModelView berto = view("Berto", "Autonics_Control");
  // BT slave 1 and ET slave 2 at input register 1000 ×0.1; the drum temperature (slave 3) follows ET.
  EXPECT_EQ(berto.map.read(1, 4, 1000, 1, kValues).words, Words{1874});
  EXPECT_EQ(berto.map.read(2, 4, 1000, 1, kValues).words, Words{2152});
  EXPECT_EQ(berto.map.read(3, 4, 1000, 1, kValues).words, Words{2152});
  // The inlet temperature at holding register 1, ×1.
  EXPECT_EQ(berto.map.read(1, 3, 1, 1, kValues).words, Words{215});
  EXPECT_FALSE(berto.map.serves(4));
  EXPECT_EQ(berto.line.baud, 9600u);
  EXPECT_EQ(berto.line.parity, Parity::none);
  EXPECT_EQ(berto.framing, Framing::rtu);
  EXPECT_EQ(berto.label, "Berto Autonics Control");
}

TEST(CatalogMapTest, FloatsInTheChosenWordOrder) {
  EXPECT_EQ(view("Ambex", "YM").map.read(1, 3, 360, 2, {.bt = 200}).words, (Words{0x4348, 0x0000}));
  EXPECT_EQ(view("Ambex", "YM", WordOrder::cdab).map.read(1, 3, 360, 2, {.bt = 200}).words,
            (Words{0x0000, 0x4348}));
  EXPECT_EQ(view("Ambex", "YM", WordOrder::dcba).map.read(1, 3, 440, 2, {.et = 200}).words,
            (Words{0x0000, 0x4843}));
  EXPECT_EQ(view("Ambex", "YM").line.baud, 38400u);
}

TEST(CatalogMapTest, FahrenheitControllersShowFahrenheit) {
  // San Franciscan SF keeps BT as a float at input register 450: 200 °C reads 392 °F.
  EXPECT_EQ(view("San Franciscan", "SF").map.read(1, 4, 450, 2, {.bt = 200}).words, (Words{0x43C4, 0x0000}));
  // The °C twin of an MCR panel shows the same register in °C.
  EXPECT_EQ(
      view("Mill City Roasters", "Digital_Control_Panel_1000_C").map.read(1, 3, 4098, 1, {.bt = 200}).words,
      Words{2000});
  EXPECT_EQ(
      view("Mill City Roasters", "Digital_Control_Panel_1000_F").map.read(1, 3, 4098, 1, {.bt = 200}).words,
      Words{3920});
}

TEST(CatalogMapTest, AsciiControllersBringTheirFramingAndSevenDataBits) {
  CatalogModelView daetgen = view("Daetgen", "DR");
  EXPECT_EQ(daetgen.framing, Framing::ascii);
  EXPECT_EQ(daetgen.line.data_bits, 7);
  EXPECT_EQ(daetgen.line.parity, Parity::even);
  EXPECT_EQ(daetgen.map.read(4, 3, 18176, 1, kValues).words, Words{1874});
  EXPECT_EQ(daetgen.map.read(3, 3, 18176, 1, kValues).words, Words{2152});
}

TEST(CatalogMapTest, PlaceholdersSharedRegistersAndOtherEncodings) {
  // BT of the "port on the right" panel is not on the bus (slave 0); ET is slave 5.
  CatalogModelView mcr = view("Mill City Roasters", "Phidget_&_Delta_controls_(port_on_the_right)_C");
  EXPECT_FALSE(mcr.map.serves(0));
  EXPECT_EQ(mcr.map.read(5, 3, 18176, 1, kValues).words, Words{2152});
  // Cogen's airflow and pressure read one register: it holds the steady value once, low word first.
  EXPECT_EQ(view("Cogen", "Series_C").map.read(1, 3, 114, 2, kValues).words, (Words{0x0000, 0x4248}));
  // Gemma 2IND: 32-bit integers ×0.1, low word first; Loring: BCD ×0.1.
  EXPECT_EQ(view("Sweet Coffee Italia", "Gemma_2IND").map.read(255, 3, 5000, 2, kValues).words,
            (Words{1874, 0x0000}));
  EXPECT_EQ(view("Loring", "Smart_Roast").map.read(1, 3, 768, 1, kValues).words, Words{0x1874});
}

TEST(CatalogMapTest, RefusesWhatCannotBeShownOverModbus) {
  struct Case {
    std::string_view brand;
    std::string_view model;
    const char* reason;
  };
  const Case cases[] = {
      {"Giesen", "W15A", "Giesen / W15A speaks s7, not Modbus"},
      {"Aillio", "Bullet_R1", "Aillio / Bullet_R1 speaks proprietary, not Modbus"},
      {"Twino", "Ozstar", "Twino / Ozstar has no register map in the catalogue"},
      {"giesen", "W15A", "catalogue has no model giesen / W15A"},
  };
  for (const Case& c : cases) {
    auto v = load_catalog_model(ROASTER_SIM_CATALOG, c.brand, c.model);
    ASSERT_FALSE(v) << c.model;
    EXPECT_EQ(v.error().message, c.reason);
  }
  EXPECT_FALSE(load_catalog_model("/nonexistent/catalog.json", "Ambex", "YM"));
  EXPECT_FALSE(catalog_model_view("{}", "Ambex", "YM"));
}

TEST(CatalogMapTest, ARegisterKeepsTheWordOrderTheCatalogueNamesForIt) {
  const char* catalog = R"([{"brand":"B","models":[{"model":"M","label":"B M","protocol":"modbus-tcp",
    "connectionType":"tcp","supported":true,
    "bt":{"slaveId":1,"functionCode":3,"address":0,"scaleFactor":1,"dataType":"float","byteOrder":"CDAB"},
    "et":{"slaveId":1,"functionCode":3,"address":2,"scaleFactor":0.1,"dataType":"int","encoding":"int32",
          "byteOrder":"DCBA"}}]}])";
  auto named = catalog_model_view(catalog, "B", "M");
  ASSERT_TRUE(named) << named.error().message;
  EXPECT_EQ(named.value().map.read(1, 3, 0, 2, {.bt = 200}).words, (Words{0x0000, 0x4348}));
  EXPECT_EQ(named.value().map.read(1, 3, 2, 2, {.et = 200}).words, (Words{0xD007, 0x0000}));  // 2000
  auto overridden = catalog_model_view(catalog, "B", "M", WordOrder::abcd);
  EXPECT_EQ(overridden.value().map.read(1, 3, 0, 2, {.bt = 200}).words, (Words{0x4348, 0x0000}));
}

TEST(CatalogMapTest, EveryConnectableModelOfTheCatalogueCanBeShown) {
  // The page's catalogue is the simulator's only source; a connectable row it cannot show is a broken row.
  auto text = read_catalog_file(ROASTER_SIM_CATALOG);
  ASSERT_TRUE(text);
  const auto catalog = nlohmann::json::parse(text.value());
  std::vector<std::string> without_map;
  size_t shown = 0;
  for (const auto& brand : catalog) {
    for (const auto& model : brand.at("models")) {
      const std::string name =
          brand.at("brand").get<std::string>() + " / " + model.at("model").get<std::string>();
      const std::string protocol = model.at("protocol");
      if (!model.at("supported").get<bool>() || (protocol.rfind("modbus", 0) != 0 && protocol != "s7"))
        continue;
      if (!model.contains("bt")) {
        without_map.push_back(name);
        continue;
      }
      const std::string b = brand.at("brand"), m = model.at("model");
      const bool ok = protocol == "s7" ? s7_catalog_layout(text.value(), b, m).ok()
                                       : catalog_model_view(text.value(), b, m).ok();
      EXPECT_TRUE(ok) << name;
      shown += ok ? 1 : 0;
    }
  }
  EXPECT_GE(shown, 187u);  // 94 RTU, 11 ASCII, 48 TCP, 34 S7
  // Twino/Ozstar has no register map in any source; it may only stay listed until it is marked not
  // connectable.
  EXPECT_TRUE(without_map.empty() || without_map == std::vector<std::string>{"Twino / Ozstar"});
}

}  // namespace
}  // namespace crema::sim
