// The shape an e-mail address must have to be accepted for an account or an invitation, and the two
// normalisations every address, token and origin gets before comparison. Plausibility does not prove the
// mailbox exists; it keeps out what no mail server would take (spaces, missing domain, bad labels).
#pragma once

#include <string>
#include <string_view>

namespace crema::cloud {

bool plausible_email(std::string_view address);

// Leading and trailing white space removed.
std::string trimmed(std::string_view text);

// ASCII letters lower-cased, other bytes (UTF-8 included) kept.
std::string lower_ascii(std::string_view text);

}  // namespace crema::cloud
