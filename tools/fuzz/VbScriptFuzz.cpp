// libFuzzer target: any text as a VBScript module and as one statement,
// run over a host whose interruption comes after a bounded number of polls,
// so that endless loops and deep recursion end like any other input.
#include <QString>

#include "script/VbScript.h"

using namespace brenko;

namespace {

class StepLimitedHost : public script::ScriptHost {
public:
    void call(const QString&) override {}
    bool goTo(const QString& label) override { return label.size() % 2 == 0; }
    QString var(const QString& name) override { return name; }
    void setVar(const QString&, const QString&) override {}
    void raiseError(const QString&, const QString&, bool, bool) override {}
    int messageBox(const QString& prompt, int, const QString&) override { return int(prompt.size() % 7) + 1; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString& preset) override {
        if (preset.isEmpty()) return std::nullopt;
        return preset;
    }
    // The interpreter polls about every thousand steps.
    bool interrupted() override { return ++polls_ > 40; }
    QString interruptionText() override { return QStringLiteral("Schritte erschöpft"); }

private:
    int polls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString code = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        StepLimitedHost host;
        script::RunVbModule(code, QStringLiteral("Main"), host);
    }
    {
        StepLimitedHost host;
        script::RunVbStatement(code.left(code.indexOf(u'\n') < 0 ? code.size() : code.indexOf(u'\n')), host);
    }
    return 0;
}
