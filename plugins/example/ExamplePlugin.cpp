// The example plugin: command 57. Copy this file to start a plugin of your
// own (see "Plugins" in the README).
//
//   57 Hallo            stores "Hallo" in the variable BEISPIEL
//   57 Knopf:NAME       also puts a button NAME on the current view window;
//                       clicking it raises "ActiveX_Element_NAME_Click"
//   [BEISPIEL.ANZAHL]   how often command 57 ran
//   BEISPIEL.ANZAHL=0   sets that count (an assignment the plugin takes)
#include <QPushButton>
#include <cstring>
#include <string>

#include "brenko_plugin.h"

namespace {

const BrenkoHost* host = nullptr;
long executions = 0;

const char kButtonProgId[] = "Brenko.Beispiel.Knopf";
const char* const kProgIds[] = {kButtonProgId, nullptr};

BrenkoText text(const std::string& s) { return BrenkoText{s.data(), s.size()}; }

bool equalsNoCase(BrenkoText t, const char* s) {
    const size_t n = std::strlen(s);
    if (t.length != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = t.data[i], b = s[i];
        if (a >= 'a' && a <= 'z') a = char(a - 32);
        if (b >= 'a' && b <= 'z') b = char(b - 32);
        if (a != b) return false;
    }
    return true;
}

// A runtime service with text parameters only.
bool setVar(const std::string& name, const std::string& value) {
    BrenkoValue p[2] = {};
    p[0].type = BRENKO_TEXT;
    p[0].text = name.data();
    p[0].length = name.size();
    p[1].type = BRENKO_TEXT;
    p[1].text = value.data();
    p[1].length = value.size();
    return host->service(host, "SetVar", 6, p, 2) != 0;
}

int16_t cmdNumber(void*) { return 57; }

int init(void*) { return 1; }

int16_t execute(void*, BrenkoText para, BrenkoOut*) {
    ++executions;
    const std::string arg(para.data, para.length);
    setVar("BEISPIEL", arg);
    static const std::string button = "Knopf:";
    if (arg.compare(0, button.size(), button) == 0 && arg.size() > button.size()) {
        const std::string item = arg.substr(button.size());
        host->add_control(host, BrenkoText{"", 0}, text(kButtonProgId), text(item), 0);
    }
    return 0;
}

void doSubst(void*, BrenkoText name, BrenkoText, int, BrenkoOut* result) {
    if (!equalsNoCase(name, "BEISPIEL.ANZAHL")) return;   // not ours: no answer
    const std::string n = std::to_string(executions);
    host->set_text(result, n.data(), n.size());
}

int16_t setSpecialVar(void*, BrenkoText name, BrenkoText value) {
    if (!equalsNoCase(name, "BEISPIEL.ANZAHL")) return 0;
    executions = std::strtol(std::string(value.data, value.length).c_str(), nullptr, 10);
    return 1;
}

// The controls this plugin makes: a push button with the item's name.
void* createControl(void*, BrenkoText progId, void* parent) {
    if (!equalsNoCase(progId, kButtonProgId)) return nullptr;
    auto* b = new QPushButton(static_cast<QWidget*>(parent));
    b->setText(QStringLiteral("Beispiel"));
    b->setGeometry(10, 10, 120, 30);
    return b;
}

float version(void*) { return 1.0f; }

BrenkoPlugin table() {
    BrenkoPlugin t{};
    t.abi_version = BRENKO_PLUGIN_ABI;
    t.size = sizeof(BrenkoPlugin);
    t.cmd_number = cmdNumber;
    t.init = init;
    t.execute = execute;
    t.do_subst = doSubst;
    t.set_special_var = setSpecialVar;
    t.prog_ids = kProgIds;
    t.create_control = createControl;
    t.version = version;
    return t;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const BrenkoPlugin* brenko_plugin_create(const BrenkoHost* h,
                                                                                             int abiVersion) {
    if (abiVersion != BRENKO_PLUGIN_ABI || !h || h->size < sizeof(BrenkoHost)) return nullptr;
    host = h;
    static const BrenkoPlugin t = table();
    return &t;
}
