// libFuzzer target: any bytes as a script file or a packaged program (a
// trailer at the end), loaded the way start-up loads them (resources
// extracted), checked as brenkoc check does, and dumped as a listing.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

#include "startup/Startup.h"
#include "core/Runtime.h"
#include "startup/Loader.h"
#include "core/ProgramEnd.h"
#include "tools/Checker.h"
#include "tools/Listing.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static const QString file = dir.filePath(QStringLiteral("fuzz.vkt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    Runtime rt;
    InstallSubsystems(rt);
    rt.services.paths = PathLayer(dir.filePath(QStringLiteral("prefix")));
    rt.services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
    const Trailer trailer = ReadTrailer(file);
    if (trailer.present) LoadAppendedScript(rt, file, trailer);
    else LoadScript(rt, LoadRequest{file});
    EndProgram(rt, 0);   // removes what was extracted
    CheckFile(file, dir.filePath(QStringLiteral("prefix")));
    DumpScript(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), dir.filePath(QStringLiteral("res")),
               dir.path());
    return 0;
}
