// brenkoc: builds script files from listings, dumps them back, appends a
// script to a copy of the runtime, takes it out of a packaged program again,
// and checks scripts without running them.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "startup/Startup.h"
#include "tools/Checker.h"
#include "tools/Listing.h"

using namespace brenko;

namespace {

// The same text goes to stderr on misuse and to stdout for --help, so the verbs listed here should
// match the dispatch in main.
const char* kUsage =
    "Usage: brenkoc build LISTING -o SCRIPT\n"
    "       brenkoc dump SCRIPT|PROGRAM [-o LISTING] [--resources DIR]\n"
    "       brenkoc append RUNTIME SCRIPT -o PROGRAM\n"
    "       brenkoc extract PROGRAM -o SCRIPT\n"
    "       brenkoc check [--macro] FILE...\n"
    "       brenkoc --help | --version\n";

int usage() {
    std::fputs(kUsage, stderr);
    // 64 is the sysexits usage-error status; failures of a verb itself end with 1, or with 2 for
    // unreadable files in check.
    return 64;
}

bool readFile(const QString& path, QByteArray& out) {
    QFile f(path);
    // A directory is refused before opening, so it gets the same "cannot read" message as a file
    // that fails to open.
    if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "brenkoc: cannot read %s\n", qPrintable(path));
        return false;
    }
    out = f.readAll();
    return true;
}

// The script a packaged program carries behind its executable part. Without
// a trailer, or with one that points outside the file, says so and fails.
bool appendedScript(const QString& path, const QByteArray& program, QByteArray& script) {
    const Trailer t = ReadTrailer(path);
    if (!t.present) {
        std::fprintf(stderr, "brenkoc: %s carries no appended script (it does not end with a \"VKT\" trailer)\n",
                     qPrintable(path));
        return false;
    }
    // The trailer comes from reading the file on disk again, while program holds the bytes read
    // earlier; unless both sizes agree, the slice below could take the wrong bytes.
    if (!t.fits() || t.fileSize != program.size()) {
        std::fprintf(stderr, "brenkoc: %s: the trailer points outside the file (offset %lld, size %lld)\n",
                     qPrintable(path), static_cast<long long>(t.offset), static_cast<long long>(t.fileSize));
        return false;
    }
    // Takes the bytes from offset up to scriptEnd, so an offset of 1000 and a scriptEnd of 1400
    // give 400 bytes; the trailer after scriptEnd stays out.
    script = program.mid(t.offset, t.scriptEnd() - t.offset);
    return true;
}

// FILE:LINE: error|warning: TEXT per finding. 0 clean, 1 errors, 2 unreadable.
int check(const QStringList& files, bool macro) {
    // One scratch directory serves every CheckFile call below and is removed when check returns.
    QTemporaryDir scratch;   // the loader's drive C:; nothing is extracted
    if (!scratch.isValid()) {
        std::fprintf(stderr, "brenkoc: cannot create a temporary directory\n");
        return 2;
    }
    int status = 0;
    for (const QString& file : files) {
        const CheckReport r = CheckFile(file, scratch.path(), macro);
        if (!r.unreadable.isEmpty()) {
            std::fprintf(stderr, "%s: error: %s\n", qPrintable(file), qPrintable(r.unreadable));
            // Status 2 is never lowered, and 1 is set only from 0, so an unreadable file wins in
            // either order: errors in a and then b unreadable give 2, and b then a give 2 as well.
            status = 2;
            continue;
        }
        for (const Finding& f : r.findings)
            std::printf("%s:%d: %s: %s\n", qPrintable(file), f.line, f.error ? "error" : "warning", qPrintable(f.text));
        // Warnings alone leave the status at 0.
        if (r.hasErrors() && status == 0) status = 1;
    }
    return status;
}

bool writeFile(const QString& path, const QByteArray& data, bool executable = false) {
    QFile f(path);
    // Truncate replaces an existing output, and a short write counts as a failure just like a
    // failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        std::fprintf(stderr, "brenkoc: cannot write %s\n", qPrintable(path));
        return false;
    }
    // Execute bits for owner, group and others are added to the existing permissions; only append
    // asks for this.
    if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    // The verb must come first, so --help and --version are recognised only in that place.
    const QString verb = args.takeFirst();
    if (verb == u"--version") {
        std::printf("brenkoc %s\n", BRENKO_VERSION);
        return 0;
    }
    if (verb == u"--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    QString output, resources;
    QStringList positional;
    // Options may appear anywhere after the verb, and a later -o replaces an earlier one; a
    // trailing -o with no value becomes a positional and then fails the count checks.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"-o" && i + 1 < args.size()) output = args[++i];
        else if (args[i] == u"--resources" && i + 1 < args.size()) resources = args[++i];
        else positional << args[i];
    }
    if (verb == u"build") {
        if (positional.size() != 1 || output.isEmpty()) return usage();
        QByteArray listing;
        if (!readFile(positional[0], listing)) return 1;
        // The listing's own directory is passed, so resource names in the listing resolve against
        // it rather than against the current directory.
        BuildResult r = BuildScript(QString::fromUtf8(listing), QFileInfo(positional[0]).absolutePath());
        if (!r.error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(positional[0]), qPrintable(r.error));
            return 1;
        }
        // Built all the same, as the checker reports it.
        for (const BuildResult::Warning& w : r.warnings)
            std::fprintf(stderr, "%s:%d: warning: %s\n", qPrintable(positional[0]), w.line, qPrintable(w.text));
        // Warnings do not change the exit status.
        return writeFile(output, r.bytes) ? 0 : 1;
    }
    if (verb == u"dump") {
        if (positional.size() != 1) return usage();
        QByteArray script;
        if (!readFile(positional[0], script)) return 1;
        // For a packaged program, script is replaced by its appended part; the temporary keeps the
        // input apart from the output argument being overwritten.
        if (ReadTrailer(positional[0]).present && !appendedScript(positional[0], QByteArray(script), script)) return 1;
        // Without --resources, -o out/x.lst gives out/x.res, and dumping prog.vkt to stdout gives
        // prog.res in the current directory.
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
            // The listing goes to stdout as raw UTF-8 bytes.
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
    if (verb == u"extract") {
        if (positional.size() != 1 || output.isEmpty()) return usage();
        QByteArray program, script;
        if (!readFile(positional[0], program) || !appendedScript(positional[0], program, script)) return 1;
        return writeFile(output, script) ? 0 : 1;
    }
    if (verb == u"check") {
        // --macro: the files are external-function files (macro files).
        const bool macro = positional.removeAll(QStringLiteral("--macro")) > 0;
        // Findings go to stdout, so -o is rejected here.
        if (positional.isEmpty() || !output.isEmpty()) return usage();
        return check(positional, macro);
    }
    return usage();
}
