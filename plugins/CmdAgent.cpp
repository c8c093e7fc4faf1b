#include "plugins/CmdAgent.h"

#include <algorithm>
#include <cmath>

#include "core/ErrorReport.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"

namespace brenko {

namespace {

// The methods the command knows, compared exactly.
const char16_t* const kMethods[] = {u"Show",      u"Hide",   u"Activate", u"Speak",   u"Think",     u"GestureTo",
                                    u"MoveTo",    u"Play",   u"Stop",     u"StopAll", u"Interrupt", u"Listen"};

int toPixels(Runtime& rt, double mm, bool vertical) {
    // One resolution both ways: the screen's.
    (void)vertical;
    const double px = mm * 56.692913 / rt.services.screen.twipsPerPixel();
    return std::isfinite(px) ? int(std::lround(std::clamp(px, -1e9, 1e9))) : 0;
}

}  // namespace

clCmdAgent::clCmdAgent(Runtime& rt, std::unique_ptr<AgentBackend> backend) : rt_(rt), backend_(std::move(backend)) {}

bool clCmdAgent::Init() {
    stopping_ = false;
    return backend_->available();
}

int clCmdAgent::Execute(QString& para) {
    double x = 0, y = 0, width = 0, height = 0;
    bool sound = true, wait = false;
    QString method, text;
    for (const auto& [letter, value] : Options(para)) {
        switch (letter.toUpper().unicode()) {
        case 'A':
            if (!backend_->select(TrimBlanks(value))) {
                // As a failed creation of the component: a pending error and
                // the standard report, which acts on the answer.
                SetError(rt_, 429, QStringLiteral("Objekterstellung durch ActiveX-Komponente nicht möglich"));
                ReportError(rt_,
                            QStringLiteral("MS-Agenten nicht verfügbar!\r\nSie können Die Microsoft-Agenten "
                                           "herunterladen unter\r\nhttps://brenko.example/agent"),
                            QStringLiteral("MS-Agent"), false, true);
                return 0;
            }
            break;
        case 'B': method = TrimBlanks(value); break;
        case 'T': text = value; break;
        case 'X': x = Rechne(rt_, value); break;
        case 'Y': y = Rechne(rt_, value); break;
        case 'R': width = Rechne(rt_, value); break;
        case 'H': height = Rechne(rt_, value); break;
        case 'S': sound = false; break;
        case 'W': wait = true; break;
        default: break;
        }
    }
    if (method.isEmpty() || !backend_->hasCharacter()) return 0;
    bool known = false;
    for (const char16_t* m : kMethods) known = known || method == QStringView(m);
    if (!known) return 0;
    // Without the component nothing acts, and a wait has nothing to wait for.
    const bool done = backend_->act(method, text, toPixels(rt_, x, false), toPixels(rt_, y, true),
                                    toPixels(rt_, width, false), toPixels(rt_, height, true), sound, wait && !stopping_);
    return done ? -1 : 0;
}

QString clCmdAgent::DoSubst(const QString& subst, QString& para, bool) {
    const QString name = upper(subst);
    if (!name.startsWith(u"MSAGENT.")) return QString();
    const QString prop = name.mid(8);
    // The two availability names answer without a character.
    if (prop == u"AGENTVERFÜGBAR") return backend_->available() ? QStringLiteral("1") : QStringLiteral("0");
    if (prop == u"SPRACHAUSGABEVERFÜGBAR") return backend_->speechAvailable() ? QStringLiteral("1") : QStringLiteral("0");
    if (!TrimBlanks(para).isEmpty()) backend_->select(TrimBlanks(para));
    // Without a current character the name is not answered.
    return QString();
}

int clCmdAgent::SetSpecialVar(const QString& varName, const QString&) {
    const QString name = upper(varName);
    if (!name.startsWith(u"MSAGENT.")) return 0;
    // Positions and the language are the plugin's even without a character.
    const QString prop = name.mid(8).section(u' ', 0, 0);
    for (const char16_t* p : {u"X", u"Y", u"BREITE", u"HÖHE", u"SPRACHE"})
        if (prop == QStringView(p)) return -1;
    return 0;
}

}  // namespace brenko
