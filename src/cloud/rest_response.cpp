/*
 * Turns a plan and its query outcome into a PostgREST-style response: status, Content-Range,
 * content type and body, or an error body. render checks single-object requests first, then picks
 * the status with status_for and copies the outcome's body unless the request is HEAD.
 */
#include "rest_response.hpp"

#include "api_errors.hpp"
#include "bounded_json.hpp"
#include "request_fields.hpp"

namespace crema::cloud {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
// Used whenever the plan asks for a single object instead of an array.
constexpr const char* kObject = "application/vnd.pgrst.object+json; charset=utf-8";

http::status status_for(const Plan& plan, const QueryOutcome& outcome) {
  switch (plan.action) {
    case Action::insert:
      return http::status::created;
    case Action::update:
    case Action::remove:
      return plan.representation ? http::status::ok : http::status::no_content;
    case Action::call:
      // A call answers 200 when it returned a body or the request is HEAD, else 204.
      return outcome.body || plan.head ? http::status::ok : http::status::no_content;
    default:
      return http::status::ok;
  }
}

}  // namespace

std::string content_range(int64_t offset, int64_t rows, std::optional<int64_t> total) {
  std::string total_text = total ? std::to_string(*total) : "*";
  if (rows <= 0) return "*/" + total_text;
  return std::to_string(offset) + "-" + std::to_string(offset + rows - 1) + "/" + total_text;
}

Response render(const Plan& plan, const QueryOutcome& outcome, const Request& request) {
  // A single-object read or returning write needs exactly one row; any other count is an error.
  if (plan.single && plan.representation && outcome.page_total != 1 && plan.action != Action::call)
    return render_error(api_errors::single_object(outcome.page_total), request);
  // A call is held to one row only when it returned a body.
  if (plan.single && plan.action == Action::call && outcome.page_total != 1 && outcome.body)
    return render_error(api_errors::single_object(outcome.page_total), request);
  Response response = empty_answer(request, static_cast<unsigned>(status_for(plan, outcome)));
  int64_t offset = 0;
  // Only read plans carry an offset; every other plan reports ranges from 0.
  if (const auto* read = std::get_if<ReadPlan>(&plan.query)) offset = read->offset.value_or(0);
  response.set(http::field::content_range, content_range(offset, outcome.page_total, outcome.total));
  if (outcome.body && !plan.head) {
    response.set(http::field::content_type, plan.single ? kObject : kJson);
    response.body() = *outcome.body;
  } else if (plan.head) {
    response.set(http::field::content_type, plan.single ? kObject : kJson);
  }
  response.prepare_payload();
  return response;
}

Response render_error(const ApiError& error, const Request& request) {
  Response response = empty_answer(request, error.status);
  response.set(http::field::content_type, kJson);
  // A 401 also carries a Bearer challenge naming the token as invalid.
  if (error.status == 401) response.set(http::field::www_authenticate, "Bearer error=\"invalid_token\"");
  // HEAD requests get the error's status and headers but no body.
  if (request.method() != http::verb::head) response.body() = dump_json(error_body(error));
  response.prepare_payload();
  return response;
}

}  // namespace crema::cloud
