// The pending error of the command in progress. Handlers fill it and return;
// the executor clears it before every dispatch.
#pragma once
#include <QString>

namespace brenko {

struct ErrorRecord {
    int number = 0;
    QString description;
    QString source;
    bool pending() const { return number != 0; }
    void clear() { *this = ErrorRecord(); }
};

}  // namespace brenko
