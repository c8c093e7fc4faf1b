// Operating-system failures as scripts know them: the classic error numbers
// and their German descriptions.
#pragma once
#include <QString>

namespace brenko {

struct ClassicError {
    int number;
    QString description;
};

ClassicError classicErrorFromErrno(int err);
QString classicErrorText(int number);

}  // namespace brenko
