// Plugins the tests load. One source, built several times:
//   (none)               command 70 whatever slot it is registered in
//   TEST_ABI_VERSION=N   a table of another interface version
//   TEST_NULL_TABLE      the entry returns no table
//   TEST_NO_ENTRY        no entry point at all
//
// Command 70's argument: "SERVICE!NAME~P0~P1~..." calls a service with typed
// parameters ("t:text", "b:1", "s:16-bit", "i:32-bit", "d:number", "x:" a
// text that is not UTF-8) and stores each parameter afterwards in R0, R1,
// ... and the result in OK; "THROW" throws; "FORM" hands back the window
// named in the variable ZIELFENSTER at the next SetCurrentForm; anything
// else is stored in TEST. [TEST.WERT] reads what TEST.WERT=... assigned,
// [TEST.FENSTER] the window the last SetCurrentForm was given, [TEST.INIT]
// the number of Init calls.
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "brenko_plugin.h"

namespace {

const BrenkoHost* host = nullptr;
std::string stored;
std::string lastForm;
bool handBack = false;
int inits = 0;

BrenkoText text(const std::string& s) { return BrenkoText{s.data(), s.size()}; }
std::string str(BrenkoText t) { return std::string(t.data, t.length); }

bool service(const char* name, std::vector<BrenkoValue>& p) {
    return host->service(host, name, std::strlen(name), p.data(), int(p.size())) != 0;
}

void setVar(const std::string& name, const std::string& value) {
    std::vector<BrenkoValue> p(2);
    p[0].type = p[1].type = BRENKO_TEXT;
    p[0].text = name.data();
    p[0].length = name.size();
    p[1].text = value.data();
    p[1].length = value.size();
    service("SetVar", p);
}

std::string getVar(const std::string& name) {
    const std::string in = "[" + name + "]";
    std::vector<BrenkoValue> p(2);
    p[0].type = p[1].type = BRENKO_TEXT;
    p[0].text = in.data();
    p[0].length = in.size();
    service("DoSubst", p);
    return std::string(p[1].text ? p[1].text : "", p[1].length);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

std::string valueText(const BrenkoValue& v) {
    switch (v.type) {
    case BRENKO_TEXT: return std::string(v.text ? v.text : "", v.length);
    case BRENKO_DOUBLE: {
        char b[64];
        std::snprintf(b, sizeof b, "%g", v.number);
        return b;
    }
    default: return std::to_string(v.integer);
    }
}

void callService(const std::vector<std::string>& parts) {
    static const std::string bad = "\xff\xfe";
    std::vector<std::string> texts(parts.size());
    std::vector<BrenkoValue> p;
    for (size_t i = 2; i < parts.size(); ++i) {
        BrenkoValue v{};
        const std::string& s = parts[i];
        const char kind = s.empty() ? 't' : s[0];
        const std::string rest = s.size() > 2 ? s.substr(2) : std::string();
        switch (kind) {
        case 'b': v.type = BRENKO_BOOL; v.integer = std::atoi(rest.c_str()); break;
        case 's': v.type = BRENKO_INT16; v.integer = std::atoi(rest.c_str()); break;
        case 'i': v.type = BRENKO_INT32; v.integer = std::atoi(rest.c_str()); break;
        case 'd': v.type = BRENKO_DOUBLE; v.number = std::atof(rest.c_str()); break;
        case 'x': v.type = BRENKO_TEXT; v.text = bad.data(); v.length = bad.size(); break;
        default:
            texts[i] = rest;
            v.type = BRENKO_TEXT;
            v.text = texts[i].data();
            v.length = texts[i].size();
        }
        p.push_back(v);
    }
    const std::string& name = parts.size() > 1 ? parts[1] : std::string();
    const bool ok = host->service(host, name.data(), name.size(), p.data(), int(p.size())) != 0;
    // The results first: setting variables calls services, which may reuse storage.
    std::vector<std::string> results;
    for (const BrenkoValue& v : p) results.push_back(v.text == bad.data() ? std::string("x") : valueText(v));
    for (size_t i = 0; i < results.size(); ++i) setVar("R" + std::to_string(i), results[i]);
    setVar("OK", ok ? "1" : "0");
}

int16_t cmdNumber(void*) { return 70; }
int init(void*) {
    ++inits;
    return 1;
}

void setCurrentForm(void*, BrenkoText form, BrenkoOut* out) {
    lastForm = str(form);
    if (!handBack) return;
    handBack = false;
    const std::string target = getVar("ZIELFENSTER");
    host->set_text(out, target.data(), target.size());
}

int16_t execute(void*, BrenkoText para, BrenkoOut*) {
    const std::string arg = str(para);
    if (arg == "THROW") throw std::runtime_error("Absicht");
    if (arg == "FORM") {
        handBack = true;
        return 0;
    }
    if (arg.compare(0, 8, "SERVICE!") == 0) {
        callService(split(arg, '!'));
        return 0;
    }
    setVar("TEST", arg);
    return 0;
}

void doSubst(void*, BrenkoText name, BrenkoText para, int, BrenkoOut* result) {
    const std::string n = str(name);
    std::string v;
    if (n == "TEST.WERT") v = stored;
    else if (n == "TEST.ECHO") v = str(para);
    else if (n == "TEST.FENSTER") v = lastForm;
    else if (n == "TEST.INIT") v = std::to_string(inits);
    else if (n == "TEST.WIRFT") throw std::runtime_error("Absicht");
    else return;
    host->set_text(result, v.data(), v.size());
}

int16_t setSpecialVar(void*, BrenkoText name, BrenkoText value) {
    if (str(name) != "TEST.WERT") return 0;
    stored = str(value);
    return 1;
}

}  // namespace

#ifndef TEST_NO_ENTRY
extern "C" __attribute__((visibility("default"))) const BrenkoPlugin* brenko_plugin_create(const BrenkoHost* h, int) {
#ifdef TEST_NULL_TABLE
    (void)h;
    return nullptr;
#else
    host = h;
    static BrenkoPlugin t{};
#ifdef TEST_ABI_VERSION
    t.abi_version = TEST_ABI_VERSION;
#else
    t.abi_version = BRENKO_PLUGIN_ABI;
#endif
    t.size = sizeof(BrenkoPlugin);
    t.cmd_number = cmdNumber;
    t.init = init;
    t.set_current_form = setCurrentForm;
    t.execute = execute;
    t.do_subst = doSubst;
    t.set_special_var = setSpecialVar;
    return &t;
#endif
}
#else
extern "C" __attribute__((visibility("default"))) int brenko_something_else() { return 0; }
#endif
