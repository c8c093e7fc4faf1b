// libFuzzer target: any text as the element command's argument (text,
// options and "+" list) and as the list command's, applied to a shown view
// window that already holds one element of every family, then as a
// property list, an animation and a name to read back; the animation is
// stepped to its end.

#include "core/Runtime.h"
#include "startup/Startup.h"
#include "tools/fuzz/FuzzSupport.h"
#include "ui/ElementProperties.h"
#include "ui/UiState.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const QString text = fuzz::TextOf(data, size);
    auto rt = fuzz::MakeRuntime();
    InstallSubsystems(*rt);
    rt->run.runtimeActive = true;
    UiState& ui = Ui(*rt);
    ui.lookup(QStringLiteral("Haupt"), true)->show();
    const auto element = rt->commands.handler(CommandId::Element);
    for (const char* kind : {"", "K", "P", "L", "T", "B", "1", "2", "TRMN"})
        element(*rt, QStringLiteral("x|I'e'%1").arg(QLatin1String(kind)));
    element(*rt, text);
    rt->commands.handler(CommandId::List)(*rt, QStringLiteral("a\r\nb|I'l'"));
    rt->commands.handler(CommandId::List)(*rt, text);
    // The same text as an assignment's property list and as a name.
    if (ViewWindow* w = ui.find(QStringLiteral("Haupt"))) {
        if (Element* e = w->elements.findAny(QStringLiteral("E"))) SetElementProperties(*rt, *e, text);
        if (Element* e = w->elements.findAny(QStringLiteral("E"))) Ui(*rt).animator().start(*e, text);
        for (int i = 0; i < 2000 && Ui(*rt).animator().running() > 0; ++i) Ui(*rt).animator().tick();
    }
    QString value;
    if (ViewWindow* w = ui.find(QStringLiteral("Haupt"))) ReadElementName(*rt, *w, QStringLiteral(".TEXT"), text, value);
    ui.closeAll(false);
    rt.reset();
    fuzz::EndInput();
    return 0;
}
