// libFuzzer target: any text as a play file for the scripted user, acted out
// on two view windows. Every line must end as an action or a play-error line.

#include "core/Runtime.h"
#include "startup/Startup.h"
#include "tools/fuzz/FuzzSupport.h"
#include "ui/Player.h"
#include "ui/UiState.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString text = fuzz::TextOf(data, size);
    // Shots write files and waits only take time; neither is parsing.
    QStringList lines = text.split(u'\n');
    if (lines.size() > 64) return 0;
    for (QString& l : lines) {
        const QString word = l.trimmed().section(u' ', 0, 0).toLower();
        if (word == u"shot" || word == u"wait") l.clear();
    }
    auto rt = fuzz::MakeRuntime();
    InstallSubsystems(*rt);
    UiState& ui = Ui(*rt);
    ui.lookup(QStringLiteral("Haupt"), true)->show();
    ui.lookup(QStringLiteral("Zweit"), true)->show();
    auto player = Player::fromText(lines.join(u'\n'));
    for (int i = 0; i < 100 && !player->exhausted() && !rt->run.ended; ++i) player->next(*rt);
    ui.closeAll(false);
    rt.reset();
    // Windows closed by the actions are deleted now.
    fuzz::EndInput();
    return 0;
}
