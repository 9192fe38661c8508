/*
 * Maps PostgreSQL SQLSTATE codes to HTTP statuses and renders ApiError as JSON.
 * status_for_sqlstate tries 42501 first, then PT-prefixed custom codes, then the table in order
 * where the first matching prefix wins, and defaults to 400.
 */
#include "api_error.hpp"

#include <array>

namespace crema::cloud {
namespace {

// A SQLSTATE prefix and its status; status 0 marks a slot the lookup skips.
struct ClassStatus {
  std::string_view prefix;
  unsigned status;
};

// Exact codes first, then whole classes; anything unlisted is the client's fault (400).
constexpr std::array<ClassStatus, 30> kStatusBySqlstate{{
    {"23503", 409}, {"23505", 409}, {"25006", 405}, {"53400", 500}, {"P0001", 400}, {"42883", 404},
    {"42P01", 404}, {"42P17", 500}, {"08", 503},    {"09", 500},    {"0L", 403},    {"0P", 403},
    {"25", 500},    {"28", 403},    {"2D", 500},    {"38", 500},    {"39", 500},    {"3B", 500},
    {"40", 500},    {"53", 503},    {"54", 500},    {"55", 500},    {"57", 500},    {"58", 500},
    {"F0", 500},    {"HV", 500},    {"P0", 500},    {"XX", 500},    {"", 0},        {"", 0},
}};

// "PT404" gives 404; "PT4x4" or "PT099" give nullopt and fall through to the table.
std::optional<unsigned> custom_status(std::string_view sqlstate) {
  // RAISE ... USING ERRCODE = 'PT404' picks the status itself.
  if (sqlstate.size() != 5 || sqlstate.substr(0, 2) != "PT") return std::nullopt;
  unsigned status = 0;
  for (char c : sqlstate.substr(2)) {
    if (c < '0' || c > '9') return std::nullopt;
    status = status * 10 + static_cast<unsigned>(c - '0');
  }
  if (status < 100 || status > 599) return std::nullopt;
  return status;
}

}  // namespace

nlohmann::json error_body(const ApiError& error) {
  // Absent details or hint appear as JSON null rather than being left out.
  auto optional = [](const std::optional<std::string>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
  };
  return {{"code", error.code},
          {"message", error.message},
          {"details", optional(error.details)},
          {"hint", optional(error.hint)}};
}

unsigned status_for_sqlstate(std::string_view sqlstate, bool anonymous) {
  if (sqlstate == "42501") return anonymous ? 401 : 403;
  if (auto custom = custom_status(sqlstate)) return *custom;
  for (const auto& entry : kStatusBySqlstate) {
    // Order decides: "23505" hits its exact entry before any class, while "08006" matches class
    // "08" and gives 503.
    if (entry.status != 0 && sqlstate.substr(0, entry.prefix.size()) == entry.prefix) return entry.status;
  }
  return 400;
}

}  // namespace crema::cloud
