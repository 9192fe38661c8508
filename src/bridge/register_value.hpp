// How a roaster keeps one value in its registers, and turning register words into that value and back. Shared
// by the Modbus-TCP reader (words off the wire, in the controller's word order) and the S7 reader (big-endian
// bytes, i.e. ABCD).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace crema::bridge {

// Int16 is what a plan without a type gets; Bcd16 holds four decimal digits, one per nibble.
enum class ValueType { Int16, UInt16, Int32, UInt32, Float32, Bcd16 };

// Where the value's big-endian bytes A B C D sit on the wire, for the two-register types: ABCD high word
// first, CDAB low word first, BADC and DCBA the same with the bytes of each word swapped.
enum class WordOrder { ABCD, CDAB, BADC, DCBA };

// The names a read plan uses: the page's "int"/"float" (and S7 "real") plus the explicit widths.
std::optional<ValueType> value_type_named(std::string_view name);
std::optional<WordOrder> word_order_named(std::string_view name);

size_t word_count(ValueType type);

// Nothing for a value that is no number: NaN or infinity, or a BCD word with a nibble above 9.
std::optional<double> decode_words(ValueType type, WordOrder order, std::span<const uint16_t> words);

// The raw value (before scaling) rounded and clamped into the type's range, as the words to write.
std::vector<uint16_t> encode_words(ValueType type, WordOrder order, double raw);

}  // namespace crema::bridge
