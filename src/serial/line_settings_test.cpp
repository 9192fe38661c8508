/*
 * Unit tests for the pure pieces of the serial layer: cutting a port name out of a description,
 * the two parity readings, the data and stop bit mappings, the termios framing, the transfer
 * timeout floor, and the Modbus probe's request bytes and reply judging. Each test runs a table of
 * cases and tags a failing check with its input, so the failing row is easy to find. No device or
 * pty is opened here.
 */
#include "line_settings.hpp"

#include <gtest/gtest.h>

#include "roaster_probe.hpp"
#include "serial_port.hpp"
#include "transfer.hpp"

namespace crema::serial {
namespace {

TEST(LineSettings, PortNameIsTheDescriptionUpToTheFirstSpaceParenthesis) {
  // The second case has a nested parenthesis and still stops at the first " (". The fourth has "("
  // with no space before it, so nothing is cut.
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/cu.usbserial-1410 (USB Serial)", "/dev/cu.usbserial-1410"},
      {"/dev/ttyUSB0 (CP2102 USB to UART (rev 2))", "/dev/ttyUSB0"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/odd(name)", "/dev/odd(name)"},
      {"", ""},
  };
  for (const auto& [description, name] : cases)
    EXPECT_EQ(port_name_from_description(description), name) << description;
}

TEST(LineSettings, ConnectReadsParityInAnyCaseTheProbeOnlyCapitalised) {
  struct Case {
    std::string text;
    Parity connect;
    Parity probe;
  };
  // Only the exact capitalised forms match for the probe. " Even" with a leading space fails both
  // readings, so neither reading trims whitespace.
  const Case cases[] = {
      {"Even", Parity::even, Parity::even}, {"even", Parity::even, Parity::none},
      {"EVEN", Parity::even, Parity::none}, {"Odd", Parity::odd, Parity::odd},
      {"odd", Parity::odd, Parity::none},   {"ODD", Parity::odd, Parity::none},
      {"None", Parity::none, Parity::none}, {"", Parity::none, Parity::none},
      {"mark", Parity::none, Parity::none}, {" Even", Parity::none, Parity::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parity_for_connect(c.text), c.connect) << c.text;
    EXPECT_EQ(parity_for_probe(c.text), c.probe) << c.text;
  }
}

TEST(LineSettings, OnlySevenDataBitsAndOneStopBitAreTakenLiterally) {
  // Every listed value other than 7 maps to eight bits, including 0 and 255, so there is no range
  // check.
  for (uint8_t bits : {5, 6, 8, 9, 0, 255}) EXPECT_EQ(data_bits_from(bits), DataBits::eight) << int(bits);
  EXPECT_EQ(data_bits_from(7), DataBits::seven);
  for (uint8_t bits : {0, 2, 3, 255}) EXPECT_EQ(stop_bits_from(bits), StopBits::two) << int(bits);
  EXPECT_EQ(stop_bits_from(1), StopBits::one);
}

// A pty drops parity enable and character size from its termios, so the framing is checked here.
TEST(LineSettings, TermiosCarriesTheFramingAndNoFlowControl) {
  struct Case {
    LineSettings settings;
    tcflag_t set;
    tcflag_t clear;
  };
  // Each row lists the framing bits that must be on and those that must be off. For example, odd
  // parity with seven data bits and two stop bits turns on CS7, PARENB, PARODD and CSTOPB and
  // leaves nothing to clear.
  const Case cases[] = {
      {{9600, Parity::none, DataBits::eight, StopBits::one}, CS8, PARENB | PARODD | CSTOPB},
      {{9600, Parity::even, DataBits::eight, StopBits::one}, CS8 | PARENB, PARODD | CSTOPB},
      {{9600, Parity::odd, DataBits::seven, StopBits::two}, CS7 | PARENB | PARODD | CSTOPB, 0},
  };
  for (const auto& c : cases) {
    // The starting termios has echo, canonical mode, signals, software and hardware flow control,
    // CR translation and a five-bit size set. The checks below therefore prove that
    // apply_line_settings clears or overrides each of them.
    termios tio{};
    tio.c_iflag = IXON | IXOFF | ICRNL;
    tio.c_oflag = OPOST;
    tio.c_lflag = ICANON | ECHO | ISIG;
    tio.c_cflag = CRTSCTS | PARENB | CS5;
    apply_line_settings(tio, c.settings);
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), c.set);
    EXPECT_EQ(tio.c_cflag & c.clear, 0u);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    // CLOCAL and CREAD must both be on: modem control lines are ignored and the receiver is
    // enabled.
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    // Input parity checking follows the parity choice: off for none, on for odd and even.
    EXPECT_EQ(tio.c_iflag & INPCK, c.settings.parity == Parity::none ? 0u : INPCK);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  }
}

TEST(LineSettings, TransferTimeoutIsAtLeastFiftyMilliseconds) {
  using std::chrono::milliseconds;
  // Timeouts under 50 ms are raised to 50, values above pass through unchanged, and the largest
  // 64-bit value comes out as 24 hours.
  const std::pair<uint64_t, milliseconds> cases[] = {
      {0, milliseconds(50)},  {10, milliseconds(50)},     {49, milliseconds(50)},
      {51, milliseconds(51)}, {1000, milliseconds(1000)}, {UINT64_MAX, std::chrono::hours(24)},
  };
  for (const auto& [given, used] : cases) EXPECT_EQ(transfer_timeout(given), used) << given;
}

TEST(RoasterProbe, RequestReadsOneRegisterWithTheCrcLowByteFirst) {
  // A read of one register: id, function, address high and low, count 0x0001, then the two CRC
  // bytes.
  EXPECT_EQ(probe_request({1, 3, 0}), (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
  EXPECT_EQ(probe_request({0x11, 4, 0x1234}),
            (std::vector<uint8_t>{0x11, 0x04, 0x12, 0x34, 0x00, 0x01, 0x77, 0xEC}));
}

TEST(RoasterProbe, OnlyIdAndFunctionCodeOfAReplyAreJudged) {
  const ProbeQuery query{1, 3, 0};
  struct Case {
    std::vector<uint8_t> reply;
    ProbeReply judged;
  };
  // Only a length of at least 5, the id and the function byte decide. The wrong CRC in the first
  // row still counts as an answer, and a 4-byte reply is none however good its start.
  const Case cases[] = {
      {{0x01, 0x03, 0x02, 0x08, 0x34, 0xFF, 0xFF}, ProbeReply::answer},  // CRC wrong on purpose: not checked
      {{0x01, 0x03, 0x02, 0x08, 0x34}, ProbeReply::answer},
      {{0x01, 0x83, 0x02, 0xC0, 0xF1}, ProbeReply::exception},
      {{0x01, 0x03, 0x02, 0x08}, ProbeReply::none},
      {{0x02, 0x03, 0x02, 0x08, 0x34, 0x00, 0x00}, ProbeReply::none},
      {{0x01, 0x04, 0x02, 0x08, 0x34, 0x00, 0x00}, ProbeReply::none},
      {{}, ProbeReply::none},
  };
  for (const auto& c : cases) EXPECT_EQ(judge_probe_reply(query, c.reply), c.judged);
  // The exception check is an XOR with 0x80, so a query whose function is already 0x83 treats a
  // reply of 0x03 as its exception form.
  EXPECT_EQ(judge_probe_reply({1, 0x83, 0}, {0x01, 0x03, 0, 0, 0}), ProbeReply::exception);
}

}  // namespace
}  // namespace crema::serial
