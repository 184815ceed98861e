// Hiding a URI's password in the texts derived from it, however malformed
// the URI is: where libpq cannot tell the password from the user, host or
// port, it quotes the pieces it took ("invalid integer value "cretTail@"
// for connection option "port""), and those may hold any part of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace archive {

// Whether `uri` may hold a password: user information with a ':' before
// an '@', or a password parameter.
bool MayHoldPassword(std::string_view uri);

// `text` with every quoted piece ("...") that is neither a part of
// `shown_location` (the location with its passwords hidden) nor one of
// `words` (libpq's option names) as "***": what the location shows may be
// quoted, nothing else of the URI.
std::string QuotedOutsideHidden(std::string_view text, std::string_view shown_location,
                                const std::vector<std::string>& words = {});

}  // namespace archive
