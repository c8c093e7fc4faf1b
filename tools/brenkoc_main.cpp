// brenkoc: builds script files from listings, dumps them back, and appends a
// script to a copy of the runtime.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "tools/Listing.h"

using namespace brenko;

namespace {

const char* kUsage =
    "Usage: brenkoc build LISTING -o SCRIPT\n"
    "       brenkoc dump SCRIPT [-o LISTING] [--resources DIR]\n"
    "       brenkoc append RUNTIME SCRIPT -o PROGRAM\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 64;
}

bool readFile(const QString& path, QByteArray& out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "brenkoc: cannot read %s\n", qPrintable(path));
        return false;
    }
    out = f.readAll();
    return true;
}

bool writeFile(const QString& path, const QByteArray& data, bool executable = false) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        std::fprintf(stderr, "brenkoc: cannot write %s\n", qPrintable(path));
        return false;
    }
    if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    const QString verb = args.takeFirst();
    QString output, resources;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"-o" && i + 1 < args.size()) output = args[++i];
        else if (args[i] == u"--resources" && i + 1 < args.size()) resources = args[++i];
        else positional << args[i];
    }
    if (verb == u"build") {
        if (positional.size() != 1 || output.isEmpty()) return usage();
        QByteArray listing;
        if (!readFile(positional[0], listing)) return 1;
        BuildResult r = BuildScript(QString::fromUtf8(listing), QFileInfo(positional[0]).absolutePath());
        if (!r.error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(positional[0]), qPrintable(r.error));
            return 1;
        }
        return writeFile(output, r.bytes) ? 0 : 1;
    }
    if (verb == u"dump") {
        if (positional.size() != 1) return usage();
        QByteArray script;
        if (!readFile(positional[0], script)) return 1;
        const QString listingDir = output.isEmpty() ? QDir::currentPath() : QFileInfo(output).absolutePath();
        if (resources.isEmpty())
            resources = QDir(listingDir).filePath(QFileInfo(output.isEmpty() ? positional[0] : output).completeBaseName() +
                                                  QStringLiteral(".res"));
        DumpResult r = DumpScript(script, resources, listingDir);
        if (!r.error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(positional[0]), qPrintable(r.error));
            return 1;
        }
        if (output.isEmpty()) {
            QByteArray b = r.listing.toUtf8();
            std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
            return 0;
        }
        return writeFile(output, r.listing.toUtf8()) ? 0 : 1;
    }
    if (verb == u"append") {
        if (positional.size() != 2 || output.isEmpty()) return usage();
        QByteArray runtime, script;
        if (!readFile(positional[0], runtime) || !readFile(positional[1], script)) return 1;
        return writeFile(output, AppendScript(runtime, script), true) ? 0 : 1;
    }
    return usage();
}
