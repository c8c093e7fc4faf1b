// The pattern language of names: "*" any sequence, "?" one character, "#" one
// digit, "[abc]" / "[a-z]" one character of a list, "[!abc]" one not in it.
#pragma once
#include <QString>

namespace brenko {

// Case-sensitive, as the classic Like operator; callers upper-case both sides
// where names are compared without regard to case.
bool MatchPattern(const QString& text, const QString& pattern);

}  // namespace brenko
