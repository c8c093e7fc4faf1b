// libFuzzer target: the parameters a plugin hands to the runtime's services.
// The input picks a service name (one of the table's, in any case, or bytes
// of its own), a parameter count and each parameter's type, number and
// text bytes (UTF-8 or not). Every call either is served or is refused with
// the plugin error; none crashes, and an out text the runtime writes is
// valid UTF-8 of the length it gives.
#include <cstring>
#include <vector>

#include "plugins/HostServices.h"
#include "tools/fuzz/FuzzSupport.h"

using namespace brenko;

namespace {

const char* const kNames[] = {"GetNextOption", "GetSingleOption", "SingleOptionPresent", "SplitVarName",
                              "SplitLine1",    "SplitLineO",      "CallErrorIR",         "Interrupt",
                              "SucheLabel",    "GetColor",        "Rechne",              "FindFile",
                              "DoSubst",       "ActivateWindow",  "GetLastEvent",        "SetVar"};

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::string bytes(size_t want) {
        want = std::min(want, n);
        std::string s(reinterpret_cast<const char*>(p), want);
        p += want;
        n -= want;
        return s;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    auto rt = fuzz::MakeRuntime();
    HostServices services(*rt);
    Reader in{data, size};
    const uint8_t pick = in.byte();
    std::string name;
    if (pick < 0xF0) {
        name = kNames[pick % std::size(kNames)];
        // Any case is the same name.
        if (pick & 0x80)
            for (char& c : name) c = char(c ^ 0x20);
    } else {
        name = in.bytes(in.byte() % 24);
    }
    const int count = in.byte() % 7;
    std::vector<std::string> texts(size_t(count) + 1);
    std::vector<BrenkoValue> params(size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        BrenkoValue& v = params[size_t(i)];
        v.type = int32_t(in.byte() % 7);
        const uint8_t b0 = in.byte(), b1 = in.byte();
        v.integer = int32_t(int16_t(b0 | b1 << 8)) * (b0 & 1 ? 3 : 1);
        v.number = double(v.integer) / 7.0;
        texts[size_t(i)] = in.bytes(in.byte() % 48);
        v.text = texts[size_t(i)].data();
        v.length = texts[size_t(i)].size();
    }
    {
        HostServices::Call call(services);
        const bool served = services.serve(name.data(), name.size(), count ? params.data() : nullptr, count, false);
        if (served) {
            for (int i = 0; i < count; ++i) {
                const BrenkoValue& v = params[size_t(i)];
                if (v.type != BRENKO_TEXT || v.length == 0) continue;
                if (!QByteArrayView(v.text, qsizetype(v.length)).isValidUtf8()) __builtin_trap();
            }
        }
    }
    fuzz::EndInput();
    return 0;
}
