/*
 * Parses or checks JSON under a cap on nesting depth. DepthLimit wraps a SAX consumer, counts
 * object and array starts, and stops the parse at the first level beyond the cap.
 * parse_bounded_json wraps nlohmann's DOM-building SAX parser, so the value read before a too-deep
 * stop survives. check_bounded_json wraps a consumer that builds nothing. dump_json serialises
 * compactly and replaces invalid UTF-8.
 */
#include "bounded_json.hpp"

namespace crema {
namespace {

using nlohmann::json;

// Counts nesting on top of a SAX consumer and aborts the parse when it goes too deep.
template <typename Inner>
class DepthLimit : public Inner {
 public:
  template <typename... Args>
  explicit DepthLimit(size_t max_depth, Args&&... args)
      : Inner(std::forward<Args>(args)...), max_depth_(max_depth) {}

  // enter runs first, so a level beyond the limit never reaches the inner consumer.
  bool start_object(size_t n) { return enter() && Inner::start_object(n); }
  bool start_array(size_t n) { return enter() && Inner::start_array(n); }
  // The depth drops before the inner call, and the comma operator returns the inner consumer's
  // result.
  bool end_object() { return --depth_, Inner::end_object(); }
  bool end_array() { return --depth_, Inner::end_array(); }
  // Replaces the inner error handler, so a syntax error ends the parse with false; too_deep stays
  // false, which marks the result invalid.
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool too_deep = false;

 private:
  bool enter() {
    // With max_depth 64 the 64th opening succeeds and the 65th sets too_deep.
    if (++depth_ <= max_depth_) return true;
    too_deep = true;
    return false;
  }
  size_t max_depth_;
  size_t depth_ = 0;
};

// Accepts everything; only the nesting is of interest.
struct NullSax {
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t) { return true; }
  bool number_unsigned(json::number_unsigned_t) { return true; }
  bool number_float(json::number_float_t, const json::string_t&) { return true; }
  bool string(json::string_t&) { return true; }
  bool binary(json::binary_t&) { return true; }
  bool start_object(size_t) { return true; }
  bool key(json::string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(size_t) { return true; }
  bool end_array() { return true; }
};

}  // namespace

ParsedJson parse_bounded_json(std::string_view text, size_t max_depth) {
  ParsedJson parsed;
  // The final false turns off exceptions in the DOM parser, which fills parsed.value in place as
  // events arrive.
  DepthLimit<nlohmann::detail::json_sax_dom_parser<json>> sax(max_depth, parsed.value, false);
  bool ok = json::sax_parse(text, &sax);
  // Both the parse result and the DOM parser's own error flag must be clean.
  if (ok && !sax.is_errored()) {
    parsed.status = JsonStatus::ok;
    return parsed;
  }
  parsed.status = sax.too_deep ? JsonStatus::too_deep : JsonStatus::invalid;
  // A too-deep result keeps the partial value built so far; only an invalid result is replaced by
  // a discarded value.
  if (!sax.too_deep) parsed.value = json(json::value_t::discarded);
  return parsed;
}

JsonStatus check_bounded_json(std::string_view text, size_t max_depth) {
  DepthLimit<NullSax> sax(max_depth);
  if (json::sax_parse(text, &sax)) return JsonStatus::ok;
  return sax.too_deep ? JsonStatus::too_deep : JsonStatus::invalid;
}

std::string dump_json(const json& value) {
  // Compact output (indent -1) with non-ASCII left as is; error_handler_t::replace writes invalid
  // UTF-8 as U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace crema
