// POST /api/team/invite and /api/team/invite/accept. The link's token is a random UUID from the CSPRNG,
// stored only as its SHA-256 digest; accepting checks the invitation's state and address and adds the
// membership, all in one procedure call.
#pragma once

#include "accounts_config.hpp"
#include "api_caller.hpp"
#include "http_types.hpp"
#include "service_db.hpp"

namespace crema::cloud {

namespace invite_texts {
inline constexpr std::string_view kCreateFailed = "초대 링크 생성에 실패했습니다.";
inline constexpr std::string_view kAcceptFailed = "초대를 수락하지 못했습니다.";
inline constexpr std::string_view kOwnerOnly = "팀 관리자만 초대할 수 있습니다.";
inline constexpr std::string_view kAlreadyMember = "이미 팀에 속한 사용자입니다.";
inline constexpr std::string_view kInvalidEmail = "유효하지 않은 이메일 형식입니다.";
// The landing page maps these by the words "not found", "expired", "not pending" and "different email".
inline constexpr std::string_view kNotFound = "Invitation not found";
inline constexpr std::string_view kExpired = "Invitation has expired";
inline constexpr std::string_view kNotPending = "Invitation is not pending";
inline constexpr std::string_view kDifferentEmail = "This invitation was sent to a different email address";
}  // namespace invite_texts

Response create_team_invite(const Request& request, const ApiCaller& caller, ServiceDb& db,
                            const AccountsConfig& config);

Response accept_team_invite(const Request& request, const ApiCaller& caller, ServiceDb& db);

}  // namespace crema::cloud
