// The query string and its grammar (select=, filters, order, logic trees, column lists) on arbitrary input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "api_request.hpp"
#include "query_grammar.hpp"

using namespace crema::cloud;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& [key, value] : decode_query(text)) {
    (void)parse_select(value);
    (void)parse_order(value);
    (void)parse_column_list(value);
    (void)parse_filter(key, value);
    (void)parse_logic(true, false, value);
  }
  (void)parse_select(text);
  (void)parse_logic(false, true, text);
  return 0;
}
