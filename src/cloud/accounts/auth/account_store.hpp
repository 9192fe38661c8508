// Typed calls to the account procedures of migration 0009 (schema auth). Secrets arrive here already hashed;
// the clear tokens never leave the service's memory except inside answers and sealed mail.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "result.hpp"
#include "service_db.hpp"

namespace crema::cloud {

struct SessionGrant {
  std::string session_id;
  nlohmann::json user;  // GoTrue's user object
};

struct SignInCandidate {
  std::string user_id;
  std::optional<std::string> password_hash;
  // Seconds this address must still wait before its password is checked (0 unless the account is being
  // guessed).
  int wait_seconds = 0;
  bool blocked = false;
};

enum class RefreshOutcome { ok, not_found, revoked, reused };

struct Refreshed {
  RefreshOutcome outcome = RefreshOutcome::not_found;
  SessionGrant grant;
};

struct RecoveryLanding {
  SessionGrant grant;
  std::optional<std::string> redirect_to;
};

enum class UserUpdateOutcome { ok, session_gone, reauthentication_needed };

struct UserUpdate {
  UserUpdateOutcome outcome = UserUpdateOutcome::ok;
  nlohmann::json user;
};

struct UserChanges {
  std::optional<std::string> password_hash;
  std::optional<nlohmann::json> data;
};

class AccountStore {
 public:
  explicit AccountStore(ServiceDb& db) : db_(db) {}

  // Empty when the address is already registered.
  Result<std::optional<SessionGrant>> sign_up(const std::string& email, const std::string& password_hash,
                                              const nlohmann::json& metadata,
                                              const std::string& refresh_digest);
  // `failure_limit`: failures of the account in an hour past which each address's retries are spaced out.
  Result<std::optional<SignInCandidate>> sign_in_candidate(const std::string& email,
                                                           const std::string& address, int failure_limit);
  Result<SessionGrant> complete_sign_in(const std::string& user_id, const std::string& refresh_digest,
                                        const std::optional<std::string>& rehashed_password);
  Result<Unit> record_failed_sign_in(const std::string& user_id, const std::string& client_address);
  Result<Refreshed> refresh(const std::string& old_digest, const std::string& new_digest,
                            std::chrono::seconds grace);
  // Empty when the session was ended or the account is gone.
  Result<std::optional<nlohmann::json>> session_user(const std::string& user_id,
                                                     const std::string& session_id);
  // A new password needs a password sign-in of this session within `recent_sign_in` (or a fresh recovery
  // session) and ends the user's other sessions.
  Result<UserUpdate> update_user(const std::string& user_id, const std::string& session_id,
                                 const UserChanges& changes, std::chrono::seconds recent_sign_in);
  Result<Unit> end_sessions(const std::string& user_id, const std::string& session_id,
                            const std::string& scope);
  // False when no account has that address (nothing is queued then).
  Result<bool> request_recovery(const std::string& email, const std::string& token_digest,
                                const std::optional<std::string>& redirect_to, const std::string& subject,
                                const std::string& sealed_body);
  Result<std::optional<RecoveryLanding>> verify_recovery(const std::string& token_digest,
                                                         const std::string& refresh_digest);

 private:
  Result<DbRows> call(std::string sql, PgParams params);

  ServiceDb& db_;
};

}  // namespace crema::cloud
