// One loop of a million additions, in VBScript through our interpreter and
// in JavaScript through QJSEngine (its interpreter, not its JIT), timed in
// this process: the best of RUNS runs, in milliseconds, one line each.
//   brenko_vbloop vb|js [RUNS]
// bench/vbscript.sh runs both beside python3 and prints the ratios.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

#include "script/VbScript.h"

#ifdef BRENKO_WITH_QML
#include <QJSEngine>
#endif

namespace {

class QuietHost : public brenko::script::ScriptHost {
public:
    void call(const QString&) override {}
    bool goTo(const QString&) override { return false; }
    QString var(const QString&) override { return {}; }
    void setVar(const QString& name, const QString& value) override { last = name + u'=' + value; }
    void raiseError(const QString&, const QString&, bool, bool) override {}
    int messageBox(const QString&, int, const QString&) override { return 1; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    bool interrupted() override { return false; }
    QString interruptionText() override { return {}; }
    QString last;
};

}  // namespace

int main(int argc, char** argv) {
    const bool js = argc > 1 && std::strcmp(argv[1], "js") == 0;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    // Before the engine exists: QJSEngine reads it once.
    if (js) qputenv("QV4_FORCE_INTERPRETER", "1");
    QCoreApplication app(argc, argv);
    qint64 best = -1;
    QString check;
    for (int k = 0; k < runs; ++k) {
        QElapsedTimer t;
        if (js) {
#ifdef BRENKO_WITH_QML
            QJSEngine engine;
            t.start();
            check = engine.evaluate(QStringLiteral("var s = 0; for (var i = 1; i <= 1000000; i++) { s = s + i; } s")).toString();
#else
            std::fprintf(stderr, "built without Qt Qml\n");
            return 2;
#endif
        } else {
            QuietHost host;
            t.start();
            const auto outcome = brenko::script::RunVbModule(
                QStringLiteral("For i = 1 To 1000000: s = s + i: Next\r\nVar(\"S\") = s"), {}, host);
            if (outcome.failure) {
                std::fprintf(stderr, "%s\n", qPrintable(outcome.failure->description));
                return 1;
            }
            check = host.last;
        }
        const qint64 ns = t.nsecsElapsed();
        if (best < 0 || ns < best) best = ns;
    }
    std::printf("%.2f %s\n", double(best) / 1e6, qPrintable(check));
    return 0;
}
