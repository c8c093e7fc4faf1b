// libFuzzer target: menus and popup menus on a shown view window. Each line
// of the input is one action:
//   p TEXT     the popup menu command (54) with TEXT, "¶" as line breaks
//   c PATH     the scripted user chooses the menu item at PATH
//   d          the dump of the window's menus
//   anything else: the menu item command (50) with the line as argument
// The first line, when it is an answer list ("text:2,cancel"), answers the
// popup menus, as an unattended run's answers do.

#include "core/Runtime.h"
#include "startup/Startup.h"
#include "tools/fuzz/FuzzSupport.h"
#include "ui/Menus.h"
#include "ui/UiState.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const QStringList lines = fuzz::TextOf(data, size).split(u'\n');
    auto rt = fuzz::MakeRuntime();
    InstallSubsystems(*rt);
    rt->run.runtimeActive = true;
    std::vector<AnswerItem> answers;
    if (auto list = parseAnswerList(lines.front())) answers = *list;
    rt->services.dialogs = std::make_unique<BatchDialogs>(answers, nullptr);
    UiState& ui = Ui(*rt);
    ui.lookup(QStringLiteral("Haupt"), true)->show();
    const auto menu = rt->commands.handler(CommandId::Menu);
    const auto popup = rt->commands.handler(CommandId::Popup);
    for (const QString& line : lines) {
        if (rt->run.ended) break;
        const QString rest = line.mid(2);
        if (line.startsWith(u"p ")) {
            popup(*rt, QString(rest).replace(u'\u00B6', QStringLiteral("\r\n")));
        } else if (line.startsWith(u"c ")) {
            QString why;
            if (ViewWindow* w = ui.find(QStringLiteral("Haupt"))) ChooseMenuItem(*w, rest, why);
        } else if (line == u"d") {
            if (ViewWindow* w = ui.find(QStringLiteral("Haupt"))) (void)MenusJson(*w);
        } else {
            menu(*rt, line);
        }
    }
    for (const auto& w : ui.windows()) (void)MenusJson(*w);
    ui.closeAll(false);
    rt.reset();
    fuzz::EndInput();
    return 0;
}
