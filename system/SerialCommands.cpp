// Command 46: open a COM port, send a text, receive a reply, close the port.
//
// VAR=options; the executor has substituted the argument and left "¶" as it
// is. VAR (which may be empty) receives the reply.
#include <cmath>

#include "core/ErrorReport.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "system/SerialPort.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "core/Variables.h"

namespace brenko {

namespace {

// Each field is set by the option letter beside it. Without C or B, port 1 and "9600" apply.
struct SerialOptions {
    QString port = QStringLiteral("1");   // C
    QString settings = QStringLiteral("9600");   // B
    QString text;             // T
    bool lineBreak = false;   // R
    bool modemEscape = false; // M
    // The request collects the end text from W, the count from A and the timeout from O.
    bool receive = false;     // E, W or A
    ReceiveRequest request;
};

// NaN and infinities give 0. Other values are rounded in the current rounding mode (2.5 gives 2
// under the default round-to-even) and clamped to ±9e18, so the conversion to int64 cannot
// overflow.
int64_t wholeNumber(double v) {
    if (!std::isfinite(v)) return 0;
    return int64_t(std::clamp(std::nearbyint(v), -9.0e18, 9.0e18));
}

SerialOptions readOptions(Runtime& rt, const QString& text) {
    SerialOptions o;
    // Letters apply in order, so a repeated letter overwrites the earlier value; unknown letters
    // are ignored.
    for (const auto& [letter, value] : Options(text)) {
        switch (letter.unicode()) {
        case 'C': o.port = TrimBlanks(value); break;
        case 'B': o.settings = value; break;
        case 'T':
            o.text = value;
            break;
        case 'R': o.lineBreak = true; break;
        case 'M': o.modemEscape = true; break;
        case 'E': o.receive = true; break;
        case 'W':
            o.receive = true;
            o.request.endText = value;
            break;
        case 'A':
            o.receive = true;
            o.request.count = wholeNumber(Rechne(rt, value));
            break;
        case 'O': {
            const double seconds = Rechne(rt, value);
            // Seconds become milliseconds with a floor of 1: 0.0004 s gives 1 ms. Zero, negative
            // or non-finite seconds give 0.
            o.request.timeoutMs = seconds > 0 && std::isfinite(seconds) ? wholeNumber(std::max(seconds * 1000, 1.0)) : 0;
            break;
        }
        default: break;
        }
    }
    return o;
}

// 46: VAR=options
int cmdSerial(Runtime& rt, const QString& arg) {
    const NameValue nv = SplitVarName(arg);
    const QString name = TrimBlanks(nv.name);
    const SerialOptions o = readOptions(rt, nv.value);
    // Clears what evaluating the A and O values may have left, so any error reported below comes
    // from the port.
    rt.error.clear();

    // Example: C "3" gives "COM3:". The device is opened as "COM3", while the message shows the
    // colon form.
    const QString portName = QStringLiteral("COM") + o.port + u':';
    SerialLink link(rt);
    int err = 0;
    if (!link.open(SerialDevice(rt, portName.chopped(1)), err)) {
        // When a reply was asked for, VAR is still emptied on a failed open.
        if (o.receive && !name.isEmpty()) SetVar(rt, name, QString());
        SetErrorFromErrno(rt, err);
        ReportError(rt, QStringLiteral("Fehler beim Öffnen vom ") + portName, QStringLiteral("Fehler"), false, true);
        return 0;
    }
    link.apply(SplitSerialSettings(o.settings));

    QString text = o.text;
    if (o.lineBreak) text += QStringLiteral("\r\n");
    // `toAnsi` turns the text into bytes for sending; an empty text with no R sends nothing.
    if (!text.isEmpty()) link.send(toAnsi(text), o.modemEscape);

    if (o.receive) {
        const QString reply = link.receive(o.request);
        // The reply is not stored if the run ended while waiting for it.
        if (!name.isEmpty() && !rt.run.ended) SetVar(rt, name, reply);
    }
    return 0;   // the link closes the port
}

}  // namespace

// `SubstituteKeep` substitutes the argument but keeps "¶" as written.
void registerSerialCommands(CommandTable& table) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Serial, cmdSerial, ArgPrep::SubstituteKeep},   // COM port: send, receive
    };
    table.add(kRows);
}

}  // namespace brenko
