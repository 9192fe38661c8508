// Every error the service answers with a code of its own, one function each, grouped by the stage that raises
// it: the listener and router, request parsing, authentication, realtime channels, planning, execution, and
// the /api callers. The status, code and texts are what clients see; database errors keep their SQLSTATE.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api_error.hpp"

namespace crema {
struct Error;
}

namespace crema::cloud {

struct PgError;

namespace api_errors {

// Listener and router: before any route runs, or when a handler throws.
ApiError body_too_large();     // 413 CREMA413
ApiError headers_too_large();  // 431 CREMA431
ApiError handler_failed();     // 500 CREMA500, the listener caught it
ApiError internal_error();     // 500 XX000, the router caught it
ApiError invalid_path();       // 404 PGRST125, also a /rest/v1 path of more than one segment
ApiError too_many_requests();  // 429 CREMA429

// Request parsing (/rest/v1).
ApiError unsupported_method(std::string_view method);    // 405 PGRST117
ApiError schema_not_public();                            // 406 PGRST106
ApiError invalid_json();                                 // 400 PGRST102
ApiError json_too_deep();                                // 400 PGRST102
ApiError keys_must_match();                              // 400 PGRST102
ApiError unsupported_media_type(std::string_view type);  // 415 PGRST107
// 400 PGRST100 "\"failed to parse <what> (<text>)\"" with the reason as details.
ApiError unparsable(std::string_view what, std::string_view text, std::string details);

// Authentication: the apikey and the bearer token.
ApiError no_api_key();                              // 401 PGRST302
ApiError invalid_api_key();                         // 401 PGRST301
ApiError not_a_bearer_token();                      // 401 PGRST301
ApiError invalid_jwt(std::string message);          // 401 PGRST301: signature, shape, algorithm
ApiError jwt_claims_rejected(std::string message);  // 401 PGRST303: expired, not yet valid
ApiError wrong_audience();                          // 401 PGRST303
ApiError role_not_allowed();                        // 401 PGRST303

// Realtime channels.
ApiError channel_needs_user();     // 401 RealtimeUnauthorized
ApiError access_token_required();  // 401, no code

// Planning: names checked against the catalog.
ApiError unknown_table(std::string_view table);                                 // 404 PGRST205
ApiError unknown_column(std::string_view table, std::string_view column);       // 400 42703
ApiError unknown_body_column(std::string_view table, std::string_view column);  // 400 PGRST204
ApiError no_relationship(std::string_view parent, std::string_view child);      // 400 PGRST200
ApiError not_embedded(std::string_view name);                                  // 400 PGRST108
ApiError ambiguous_relationship(std::string_view parent, std::string_view child,
                                std::string_view first_key);  // 300 PGRST201
ApiError upsert_without_key(std::string_view table);          // 400 PGRST100
ApiError filters_on_function();                               // 400 PGRST100
// 404 PGRST202; `arguments` lists the names given, comma-separated.
ApiError unknown_function(std::string_view function, std::string_view arguments);

// Execution.
ApiError database_error(const PgError& error, bool anonymous);  // the SQLSTATE and its status
ApiError database_unavailable(const Error& error);              // 503 PGRST000
ApiError single_object(int64_t rows);                           // 406 PGRST116

// /api callers: no code; the message is the text the page shows.
ApiError sign_in_required();    // 401
ApiError foreign_origin();      // 403, a cookie-borne write from an Origin not trusted
ApiError session_unverified();  // 503, the database could not tell

}  // namespace api_errors

}  // namespace crema::cloud
