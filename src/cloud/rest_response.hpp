// Stage six of the REST gateway: an executed plan becomes the HTTP answer PostgREST would give — status,
// Content-Range, body — and any stage's ApiError becomes its JSON error answer.
#pragma once

#include "api_error.hpp"
#include "execute.hpp"
#include "http_types.hpp"
#include "plan.hpp"

namespace crema::cloud {

Response render(const Plan& plan, const QueryOutcome& outcome, const Request& request);
Response render_error(const ApiError& error, const Request& request);

// "0-9/42", "*/0", "*/*": the range answered and the total when counted.
std::string content_range(int64_t offset, int64_t rows, std::optional<int64_t> total);

}  // namespace crema::cloud
