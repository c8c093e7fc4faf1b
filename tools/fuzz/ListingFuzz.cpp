// libFuzzer target: any text as a listing for brenkoc. A listing that
// builds gives a script whose dump builds again into the same bytes.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tools/Listing.h"
#include "tools/fuzz/FuzzSupport.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString listing = fuzz::TextOf(data, size);
    // Resource files are named relative to the listing; one that names a
    // path elsewhere could read a device without end.
    static const QRegularExpression elsewhere(QStringLiteral("^\\s*\\.resource\\s.*(/|\\\\|\\.\\.)"),
                                              QRegularExpression::MultilineOption |
                                                  QRegularExpression::CaseInsensitiveOption);
    if (listing.contains(elsewhere)) return 0;

    QTemporaryDir dir;
    if (!dir.isValid()) return 0;
    {
        QFile f(dir.filePath(QStringLiteral("a.bin")));
        if (f.open(QIODevice::WriteOnly)) f.write("\x01\r\n\x00z", 5);
    }
    const BuildResult first = BuildScript(listing, dir.path());
    if (!first.error.isEmpty()) return 0;
    const DumpResult dump = DumpScript(first.bytes, dir.filePath(QStringLiteral("dump.res")), dir.path());
    if (!dump.error.isEmpty()) return 0;
    const BuildResult second = BuildScript(dump.listing, dir.path());
    if (!second.error.isEmpty() || second.bytes != first.bytes) __builtin_trap();
    return 0;
}
