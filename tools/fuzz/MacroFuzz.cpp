// libFuzzer target: any bytes as an external-function file, loaded into the
// macro table with and without a password (taken from the input's first
// line), then every routine looked up. The table must keep its shape: the
// guard line first, each file's block closed by a return line and an end
// marker, never more than the entry limit.
#include <QFile>
#include <cstdlib>

#include "core/Macros.h"
#include "tools/fuzz/FuzzSupport.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString file = fuzz::FuzzDir().filePath(QStringLiteral("fuzz.vkt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    auto rt = fuzz::MakeRuntime();
    const QString windows = rt->paths().toWindows(file);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString password = QString::fromLatin1(bytes.left(bytes.indexOf('\n')).left(20));
    LoadMacroFile(*rt, windows, QString());
    LoadMacroFile(*rt, windows, password);
    LoadMacroFile(*rt, windows, QString());   // remembered: adds nothing
    const MacroTable& m = rt->run.macros;
    if (m.count() > kMaxMacroEntries) std::abort();
    if (m.count() > 0) {
        if (m.lines[1].id != +CommandId::Exit || m.lines.back().id != kMacroEndMarker) std::abort();
        for (int i = 2; i <= m.count(); ++i)
            if (m.lines[size_t(i)].id == kMacroEndMarker && m.lines[size_t(i) - 1].id != +CommandId::Return) std::abort();
    }
    for (const auto& [name, entry] : m.first)
        if (FindMacroLabel(*rt, name) != entry || m.lines[size_t(entry)].id != +CommandId::Label) std::abort();
    fuzz::EndInput();
    return 0;
}
