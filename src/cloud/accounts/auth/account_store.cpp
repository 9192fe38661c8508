/*
 * Maps each account operation to one SQL function in the auth schema and turns its result row into
 * a typed answer. call folds both a failed round trip and a SQL error into an Error. sign_up calls
 * the database directly so it can recognise a unique violation by its SQLSTATE. Every answer is
 * read from row 0. User objects arrive as JSON text and are parsed here, so malformed text throws.
 */
#include "account_store.hpp"

#include "secret_tokens.hpp"

namespace crema::cloud {
namespace {

// The PostgreSQL SQLSTATE for a unique-constraint violation.
constexpr std::string_view kUniqueViolation = "23505";

// Reads only row 0, taking the session id and the user object from the given columns.
SessionGrant grant_of(const DbRows& rows, int session_column, int user_column) {
  return SessionGrant{rows.text(0, session_column), nlohmann::json::parse(rows.text(0, user_column))};
}

std::optional<std::string> optional_param(const std::optional<std::string>& value) {
  return value;
}

}  // namespace

// The two failures differ: an error result means no answer came back, while a reply carrying an
// error means the statement itself failed. Both become an Error here.
Result<DbRows> AccountStore::call(std::string sql, PgParams params) {
  auto rows = db_.call(std::move(sql), std::move(params));
  if (!rows) return rows.error();
  if (rows.value().error) return Error{rows.value().error->message};
  return std::move(rows.value());
}

Result<std::optional<SessionGrant>> AccountStore::sign_up(const std::string& email,
                                                          const std::string& password_hash,
                                                          const nlohmann::json& metadata,
                                                          const std::string& refresh_digest) {
  auto rows = db_.call("select session_id, user_object from auth.sign_up($1, $2, $3::jsonb, $4::bytea)",
                       {email, password_hash, metadata.dump(), refresh_digest});
  if (!rows) return rows.error();
  if (rows.value().error) {
    // A unique violation comes back as an empty optional rather than an Error.
    if (rows.value().error->sqlstate == kUniqueViolation) return std::optional<SessionGrant>();
    return Error{rows.value().error->message};
  }
  return std::optional<SessionGrant>(grant_of(rows.value(), 0, 1));
}

Result<std::optional<SignInCandidate>> AccountStore::sign_in_candidate(const std::string& email,
                                                                       const std::string& address,
                                                                       int failure_limit) {
  // The failure limit travels as text and is cast to integer in SQL.
  auto rows = call(
      "select user_id, password_hash, wait_seconds, blocked "
      "from auth.sign_in_candidate_from($1, $2, $3::integer)",
      {email, address, std::to_string(failure_limit)});
  if (!rows) return rows.error();
  const DbRows& r = rows.value();
  // No row means no candidate for this email, which is an empty optional, not an error.
  if (r.count() == 0) return std::optional<SignInCandidate>();
  SignInCandidate candidate;
  candidate.user_id = r.text(0, 0);
  // A null hash leaves password_hash at its default.
  if (!r.null(0, 1)) candidate.password_hash = r.text(0, 1);
  candidate.wait_seconds = std::stoi(r.text(0, 2));
  // "t" is PostgreSQL's text form of boolean true; any other text counts as false.
  candidate.blocked = r.text(0, 3) == "t";
  return std::optional<SignInCandidate>(std::move(candidate));
}

Result<SessionGrant> AccountStore::complete_sign_in(const std::string& user_id,
                                                    const std::string& refresh_digest,
                                                    const std::optional<std::string>& rehashed_password) {
  auto rows = call("select session_id, user_object from auth.complete_sign_in($1, $2::bytea, $3)",
                   {user_id, refresh_digest, optional_param(rehashed_password)});
  if (!rows) return rows.error();
  // Exactly one row with a non-null session id is required; anything else is reported as the
  // account having vanished.
  if (rows.value().count() != 1 || rows.value().null(0, 0))
    return Error{"the account vanished during sign-in"};
  return grant_of(rows.value(), 0, 1);
}

Result<Unit> AccountStore::record_failed_sign_in(const std::string& user_id,
                                                 const std::string& client_address) {
  // Only success matters; the function's returned value is not read.
  auto rows = call("select auth.record_failed_sign_in($1, $2)", {user_id, client_address});
  if (!rows) return rows.error();
  return Unit{};
}

Result<Refreshed> AccountStore::refresh(const std::string& old_digest, const std::string& new_digest,
                                        std::chrono::seconds grace) {
  // grace is sent as interval text, so 10 seconds becomes "10 seconds".
  auto rows = call(
      "select outcome, session_id, user_object from auth.refresh_session($1::bytea, $2::bytea, $3::interval)",
      {old_digest, new_digest, std::to_string(grace.count()) + " seconds"});
  if (!rows) return rows.error();
  const DbRows& r = rows.value();
  Refreshed refreshed;
  std::string outcome = r.text(0, 0);
  // Only an ok outcome carries a grant. Revoked and reused leave it unset, and an unrecognised
  // outcome string leaves the Refreshed default.
  if (outcome == "ok") {
    refreshed.outcome = RefreshOutcome::ok;
    refreshed.grant = grant_of(r, 1, 2);
  } else if (outcome == "revoked") {
    refreshed.outcome = RefreshOutcome::revoked;
  } else if (outcome == "reused") {
    refreshed.outcome = RefreshOutcome::reused;
  }
  return refreshed;
}

Result<std::optional<nlohmann::json>> AccountStore::session_user(const std::string& user_id,
                                                                 const std::string& session_id) {
  auto rows = call("select auth.session_user_object($1::uuid, $2::uuid)", {user_id, session_id});
  if (!rows) return rows.error();
  // A null result means the user or session no longer exists, which is distinct from a database
  // failure returned as an Error.
  if (rows.value().null(0, 0)) return std::optional<nlohmann::json>();
  return std::optional<nlohmann::json>(nlohmann::json::parse(rows.value().text(0, 0)));
}

// recent_sign_in is sent as interval text in the same way as the grace in refresh.
Result<UserUpdate> AccountStore::update_user(const std::string& user_id, const std::string& session_id,
                                             const UserChanges& changes,
                                             std::chrono::seconds recent_sign_in) {
  std::optional<std::string> data;
  // Metadata is sent only when a change to it was given; otherwise the parameter stays absent.
  if (changes.data) data = changes.data->dump();
  auto rows = call(
      "select outcome, user_object "
      "from auth.update_user_with_proof($1::uuid, $2::uuid, $3, $4::jsonb, $5::interval)",
      {user_id, session_id, changes.password_hash, data,
       std::to_string(recent_sign_in.count()) + " seconds"});
  if (!rows) return rows.error();
  const DbRows& r = rows.value();
  std::string outcome = r.text(0, 0);
  if (outcome == "session_gone") return UserUpdate{UserUpdateOutcome::session_gone, nullptr};
  if (outcome == "reauthentication_needed")
    return UserUpdate{UserUpdateOutcome::reauthentication_needed, nullptr};
  // Any outcome other than the two above counts as ok, and column 1 is parsed as the updated user.
  return UserUpdate{UserUpdateOutcome::ok, nlohmann::json::parse(r.text(0, 1))};
}

Result<Unit> AccountStore::end_sessions(const std::string& user_id, const std::string& session_id,
                                        const std::string& scope) {
  auto rows = call("select auth.end_sessions($1::uuid, $2::uuid, $3)", {user_id, session_id, scope});
  if (!rows) return rows.error();
  return Unit{};
}

Result<bool> AccountStore::request_recovery(const std::string& email, const std::string& token_digest,
                                            const std::optional<std::string>& redirect_to,
                                            const std::string& subject, const std::string& sealed_body) {
  auto rows = call("select auth.request_recovery($1, $2::bytea, $3, $4, $5::bytea)",
                   {email, token_digest, redirect_to, subject, bytea_param(sealed_body)});
  if (!rows) return rows.error();
  // True only when the SQL function returned boolean true, whose text form is "t".
  return rows.value().text(0, 0) == "t";
}

Result<std::optional<RecoveryLanding>> AccountStore::verify_recovery(const std::string& token_digest,
                                                                     const std::string& refresh_digest) {
  auto rows =
      call("select session_id, user_object, redirect_to from auth.verify_recovery($1::bytea, $2::bytea)",
           {token_digest, refresh_digest});
  if (!rows) return rows.error();
  const DbRows& r = rows.value();
  // No row means the token digest matched nothing usable, which is an empty optional, not an
  // error.
  if (r.count() == 0) return std::optional<RecoveryLanding>();
  RecoveryLanding landing{grant_of(r, 0, 1), std::nullopt};
  // A null redirect_to column leaves the landing without one.
  if (!r.null(0, 2)) landing.redirect_to = r.text(0, 2);
  return std::optional<RecoveryLanding>(std::move(landing));
}

}  // namespace crema::cloud
