/*
 * Creates and accepts team invitations. Creation checks the team id and address, sends only a
 * digest of a fresh random token to auth.create_team_invite and returns a link holding the plain
 * token. Acceptance digests the presented token the same way so auth.accept_team_invite can match
 * it. Both turn the procedure's outcome word into an HTTP status and display text.
 */
#include "team_invite_api.hpp"

#include "api_reply.hpp"
#include "email_address.hpp"
#include "json_body.hpp"
#include "request_log.hpp"
#include "secret_tokens.hpp"

namespace crema::cloud {
namespace {

// Status and display text for an accept outcome other than ok.
struct AcceptAnswer {
  unsigned status;
  std::string_view text;
};

// Any unlisted outcome, including an unknown invitation, falls through to 404.
AcceptAnswer accept_answer(std::string_view outcome) {
  if (outcome == "expired") return {410, invite_texts::kExpired};
  if (outcome == "not_pending") return {409, invite_texts::kNotPending};
  if (outcome == "different_email") return {403, invite_texts::kDifferentEmail};
  return {404, invite_texts::kNotFound};
}

}  // namespace

Response create_team_invite(const Request& request, const ApiCaller& caller, ServiceDb& db,
                            const AccountsConfig& config) {
  auto body = json_object_body(request);
  if (!body) return api_error(request, 400, invite_texts::kCreateFailed);
  // Missing members become empty strings, which then fail the UUID or email check.
  std::string team = trimmed(string_member(*body, "teamId").value_or(""));
  // Trimmed and lowercased first, so differently cased entries of one address store the same
  // value.
  std::string email = lower_ascii(trimmed(string_member(*body, "email").value_or("")));
  if (!looks_like_uuid(team)) return api_error(request, 400, invite_texts::kCreateFailed);
  if (!plausible_email(email)) return api_error(request, 400, invite_texts::kInvalidEmail);

  // The plain token leaves the server only inside the returned link; the database receives
  // digest_param(token).
  std::string token = random_uuid();
  // The TTL goes as interval text: an invite_ttl count of 72 becomes "72 hours".
  auto rows = db.call("select auth.create_team_invite($1::uuid, $2::uuid, $3, $4::bytea, $5::interval)",
                      {caller.user_id, team, email, digest_param(token),
                       std::to_string(config.invite_ttl.count()) + " hours"});
  if (!rows || !rows.value().ok()) {
    // Logs the database's own message when the call ran but failed, else the connection error.
    log_line("[accounts] creating an invitation failed: " +
             (rows ? rows.value().error->message : rows.error().message));
    return api_error(request, 500, invite_texts::kCreateFailed);
  }
  std::string outcome = rows.value().text(0, 0);
  if (outcome == "not_owner") return api_error(request, 403, invite_texts::kOwnerOnly);
  if (outcome == "already_member") return api_error(request, 409, invite_texts::kAlreadyMember);
  // Every outcome other than not_owner and already_member counts as created.
  return api_json(request, 200, {{"inviteUrl", config.web_url + "/invite/" + token}});
}

Response accept_team_invite(const Request& request, const ApiCaller& caller, ServiceDb& db) {
  auto body = json_object_body(request);
  if (!body) return api_error(request, 400, invite_texts::kAcceptFailed);
  // Trimmed and lowercased before digesting, since the digest only matches an identical string.
  std::string token = lower_ascii(trimmed(string_member(*body, "token").value_or("")));
  // A malformed token is answered like an unknown invitation, with 404.
  if (!looks_like_uuid(token)) return api_error(request, 404, invite_texts::kNotFound);

  auto rows = db.call("select outcome, team_id from auth.accept_team_invite($1::uuid, $2::bytea)",
                      {caller.user_id, digest_param(token)});
  if (!rows || !rows.value().ok()) {
    log_line("[accounts] accepting an invitation failed: " +
             (rows ? rows.value().error->message : rows.error().message));
    return api_error(request, 500, invite_texts::kAcceptFailed);
  }
  std::string outcome = rows.value().text(0, 0);
  if (outcome != "ok") {
    AcceptAnswer answer = accept_answer(outcome);
    return api_error(request, answer.status, answer.text);
  }
  // Column 1 of the result row carries the joined team's id.
  return api_json(request, 200, {{"success", true}, {"teamId", rows.value().text(0, 1)}});
}

}  // namespace crema::cloud
