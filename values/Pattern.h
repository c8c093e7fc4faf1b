// The pattern language of names: "*" any run of characters (none included),
// "?" any one character, "#" any one digit 0-9, "[abc]" / "[a-z]" any one
// character of the list, "[!abc]" any one character not in it. "-" first or
// last in a list stands for itself; "[]" matches nothing and takes no
// character. A "[" without its "]" matches no text.
#pragma once
#include <QString>
#include <QStringView>

namespace brenko {

// Compares character codes, so case matters; callers upper-case both sides
// where names are compared without regard to case.
bool MatchPattern(QStringView text, QStringView pattern);

}  // namespace brenko
