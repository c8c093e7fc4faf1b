// Run-time errors: the pending error a failing step leaves, the last-error
// record scripts read through "FEHLER.", and the two reports.
#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace brenko {

struct Runtime;

struct LastError {
    int32_t commandId = 0;
    QString reportText;
    QString description;
    int32_t number = 0;
    int32_t line = 0;
    QDateTime time;
    int16_t answer = 0;    // 3 abort, 4 retry, 5 ignore; -1 silent abort
};

struct ErrorSettings {
    bool messages = true;
    LastError last;
};

// Sets the pending error from a classic error number (its German text) or
// from an errno value of a failed system call.
void SetError(Runtime& rt, int number, const QString& description = QString());
void SetErrorFromErrno(Runtime& rt, int err);

// The standard report. onlyIfPending: nothing happens without a pending
// error. acting: the report itself carries out Abort (program end) and
// Retry (the line runs again). Returns the answer (3, 4, 5; 0 when nothing
// was asked).
int16_t ReportError(Runtime& rt, const QString& text, const QString& title, bool onlyIfPending = true,
                    bool acting = true);

// Run-time error 7 for a text over the ceiling (values/Limits.h): the
// standard report, acting, with TextTooLongMessage as its text.
void ReportTextTooLong(Runtime& rt);

// The warning form: no record, no error label. True when the user chose Abort
// (the program is then ending).
bool ReportWarning(Runtime& rt, const QString& text, const QString& titlePart, bool onlyIfPending = true);

}  // namespace brenko
