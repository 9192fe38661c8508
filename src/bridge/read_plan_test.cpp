/*
 * Tests parse_target on JSON connect messages: the built-in layout when no protocol is named,
 * Modbus and S7 plans with their per-role defaults, the type and word-order names each register
 * may carry, the messages that must be refused, and the name protocol_name gives the remaining
 * plan kind.
 */
#include "read_plan.hpp"

#include <gtest/gtest.h>

namespace crema::bridge {
namespace {

using nlohmann::json;

TEST(ReadPlan, ConnectWithoutProtocolReadsTheGiesenLayout) {
  // No protocol selects the built-in layout, so the expectations below mirror its locations.
  auto target = parse_target(json{{"type", "connect"}, {"ip", "172.30.30.42"}, {"port", 102}});
  ASSERT_TRUE(target.ok());
  const auto* plan = std::get_if<S7Plan>(&target.value().plan);
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->bt->db, 4);
  EXPECT_EQ(plan->bt->start, 10);
  EXPECT_EQ(plan->bt->type, ValueType::Float32);
  EXPECT_EQ(plan->et->start, 6);
  EXPECT_EQ(plan->drum_speed->db, 2);
  EXPECT_EQ(plan->drum_speed_setting->start, 18);
  EXPECT_EQ(plan->burner_setting->start, 14);
  EXPECT_EQ(plan->pressure_setting->start, 16);
  // With no port either, the default port is filled in.
  EXPECT_EQ(parse_target(json{{"ip", "10.0.0.1"}}).value().port, 102);
}

TEST(ReadPlan, ModbusPlanTakesEachRoleWithItsOwnSlaveAndFunction) {
  // burner's unit is an unknown field and is ignored; drumSpeed null leaves that role unset just
  // as pressure's absence does; the keyless extra is dropped.
  const json message = json::parse(R"({
    "type": "connect", "ip": "192.168.0.2", "port": 3000, "protocol": "modbus-tcp",
    "registers": {
      "slaveId": 2,
      "bt": {"functionCode": 4, "address": 1000, "scale": 0.1, "slaveId": 2},
      "et": {"functionCode": 3, "address": 4, "scale": 0.1},
      "burner": {"functionCode": 3, "address": 2, "scale": 1, "unit": "%"},
      "damper": {"functionCode": 3, "address": 1, "scale": 1},
      "drumSpeed": null,
      "extras": [{"key": "inletTemp", "functionCode": 4, "address": 7, "scale": 0.01, "slaveId": 5},
                 {"functionCode": 3, "address": 9}]
    }})");
  auto target = parse_target(message);
  ASSERT_TRUE(target.ok()) << target.error().message;
  const auto& plan = std::get<ModbusPlan>(target.value().plan);
  // bt's own functionCode 4 overrides the default of 3.
  EXPECT_EQ(plan.bt->function_code, 4);
  EXPECT_DOUBLE_EQ(plan.bt->scale, 0.1);
  EXPECT_EQ(plan.et->slave_id, 2);  // falls back to the plan's slave
  EXPECT_EQ(plan.burner->address, 2);
  EXPECT_TRUE(plan.damper.has_value());
  EXPECT_FALSE(plan.pressure.has_value());
  EXPECT_FALSE(plan.drum_speed.has_value());
  ASSERT_EQ(plan.extras.size(), 1u);  // an extra without a key is no channel
  EXPECT_EQ(plan.extras[0].key, "inletTemp");
  // The extra's own slaveId 5 wins over the plan-wide 2.
  EXPECT_EQ(plan.extras[0].reg.slave_id, 5);
}

TEST(ReadPlan, EachRoleAndExtraCarriesItsRegisterType) {
  struct Case {
    const char* fields;  // added to {"address": 0}
    ValueType type;
    WordOrder order;
  };
  // The encoding cases check that encoding overrides dataType, and the last case that a null
  // dataType is treated like a missing one.
  const Case cases[] = {
      {"", ValueType::Int16, WordOrder::ABCD},  // a page that sends no type: one signed register
      {R"("dataType":"int")", ValueType::Int16, WordOrder::ABCD},
      {R"("dataType":"float")", ValueType::Float32, WordOrder::ABCD},
      {R"("dataType":"float","byteOrder":"CDAB")", ValueType::Float32, WordOrder::CDAB},
      {R"("dataType":"int","encoding":"int32","byteOrder":"DCBA")", ValueType::Int32, WordOrder::DCBA},
      {R"("dataType":"int","encoding":"bcd")", ValueType::Bcd16, WordOrder::ABCD},
      {R"("dataType":"uint16")", ValueType::UInt16, WordOrder::ABCD},
      {R"("dataType":"uint32","byteOrder":"BADC")", ValueType::UInt32, WordOrder::BADC},
      {R"("dataType":null)", ValueType::Int16, WordOrder::ABCD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // For fields "dataType":"int" this builds {"address":0,"dataType":"int"}; with empty fields no
    // comma is added, giving {"address":0}.
    const std::string entry = std::string(R"({"address":0)") + (*c.fields ? "," : "") + c.fields + "}";
    const json registers =
        json::parse(R"({"bt":)" + entry + R"(,"extras":[{"key":"inletTemp",)" + entry.substr(1) + "]}");
    auto target =
        parse_target(json{{"ip", "10.0.0.1"}, {"protocol", "modbus-tcp"}, {"registers", registers}});
    ASSERT_TRUE(target.ok()) << target.error().message;
    const auto& plan = std::get<ModbusPlan>(target.value().plan);
    EXPECT_EQ(plan.bt->type, c.type);
    EXPECT_EQ(plan.bt->order, c.order);
    // at(0) rather than [0], so a dropped extra fails the test instead of reading past the vector.
    EXPECT_EQ(plan.extras.at(0).reg.type, c.type);
    EXPECT_EQ(plan.extras.at(0).reg.order, c.order);
  }
}

TEST(ReadPlan, S7PlanFromTheCatalogue) {
  const json message = json::parse(R"({
    "type": "connect", "ip": "192.168.1.10", "port": 102, "protocol": "s7",
    "s7Config": {"rack": 0, "slot": 1,
      "bt": {"db": 84, "start": 8, "dataType": "real", "scale": 1},
      "et": {"db": 1630, "start": 346, "dataType": "int", "scale": 0.1},
      "extras": [{"key": "pressure", "db": 1652, "start": 40, "dataType": "real", "scale": 1}]}})");
  auto target = parse_target(message);
  ASSERT_TRUE(target.ok()) << target.error().message;
  const auto& plan = std::get<S7Plan>(target.value().plan);
  // slot comes from the message, overriding the default 2.
  EXPECT_EQ(plan.slot, 1);
  // "int" maps to Int16, and the scale 0.1 is kept because it is positive.
  EXPECT_EQ(plan.et->type, ValueType::Int16);
  EXPECT_DOUBLE_EQ(plan.et->scale, 0.1);
  ASSERT_EQ(plan.extras.size(), 1u);
  EXPECT_EQ(plan.extras[0].location.db, 1652);
  EXPECT_FALSE(plan.burner_setting.has_value());  // the page's plan names no setting channels
}

TEST(ReadPlan, RefusedTargets) {
  // In order: no ip, empty ip, port above 65535, unknown protocol, modbus-tcp without registers,
  // function code 6, no address, address above 65535, S7 location without start, s7 without
  // s7Config, then unknown type names and an unknown byte order.
  const char* cases[] = {
      R"({"type":"connect","port":502})",
      R"({"type":"connect","ip":"","port":502})",
      R"({"type":"connect","ip":"10.0.0.1","port":70000})",
      R"({"type":"connect","ip":"10.0.0.1","port":502,"protocol":"modbus-udp"})",
      R"({"type":"connect","ip":"10.0.0.1","port":502,"protocol":"modbus-tcp"})",
      R"({"type":"connect","ip":"10.0.0.1","port":502,"protocol":"modbus-tcp","registers":{"bt":{"functionCode":6,"address":1}}})",
      R"({"type":"connect","ip":"10.0.0.1","port":502,"protocol":"modbus-tcp","registers":{"bt":{"functionCode":3}}})",
      R"({"type":"connect","ip":"10.0.0.1","port":502,"protocol":"modbus-tcp","registers":{"bt":{"address":70000}}})",
      R"({"type":"connect","ip":"10.0.0.1","port":102,"protocol":"s7","s7Config":{"bt":{"db":4}}})",
      R"({"type":"connect","ip":"10.0.0.1","port":102,"protocol":"s7"})",
      // A type this bridge cannot decode is refused, not read as something else.
      R"({"type":"connect","ip":"10.0.0.1","port":502,"protocol":"modbus-tcp","registers":{"bt":{"address":1,"dataType":"double"}}})",
      R"({"type":"connect","ip":"10.0.0.1","port":502,"protocol":"modbus-tcp","registers":{"extras":[{"key":"x","address":1,"dataType":"float","byteOrder":"XYZW"}]}})",
      R"({"type":"connect","ip":"10.0.0.1","port":102,"protocol":"s7","s7Config":{"bt":{"db":4,"start":0,"dataType":"lreal"}}})",
  };
  // Only refusal is checked, not which error text each case produces.
  for (const char* text : cases) EXPECT_FALSE(parse_target(json::parse(text)).ok()) << text;
}

TEST(ReadPlan, KaleidoIsRecognised) {
  // The empty plan carries no locations, so only its protocol name can be checked.
  auto target = parse_target(json{{"ip", "10.0.0.9"}, {"port", 80}, {"protocol", "kaleido"}});
  ASSERT_TRUE(target.ok());
  EXPECT_EQ(protocol_name(target.value().plan), "kaleido");
}

}  // namespace
}  // namespace crema::bridge
