/*
 * Makes the run's private temporary directory on first need and creates uniquely named files in
 * it. It also maps embedded resource names to their extracted paths and deletes all of it at
 * program end. PrivateTempDir keeps the directory in rt.resources.privateDir, and MakeTempFileName
 * builds on it. RemoveExtractedResources clears the extracted list and that cached directory, so a
 * later call creates a fresh one.
 */
#include "core/Resources.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "core/Runtime.h"
#include "platform/Text.h"

namespace brenko {

bool ValidExtension(const QString& ext) {
    if (ext.isEmpty() || ext.size() > 16) return false;
    for (QChar c : ext)
        if (c.unicode() > 127 || !c.isLetterOrNumber()) return false;
    return true;
}

QString PrivateTempDir(Runtime& rt) {
    if (!rt.resources.privateDir.isEmpty()) return rt.resources.privateDir;
    QString base = rt.paths().toNative(rt.paths().tempDir());
    QDir().mkpath(base);
    QByteArray tmpl = QFile::encodeName(base + QStringLiteral("/brenko-XXXXXX"));
    // mkdtemp replaces the XXXXXX in tmpl in place; on failure nothing is cached, so the next call
    // tries again.
    if (::mkdtemp(tmpl.data()) == nullptr) return QString();   // mkdtemp makes it 0700
    rt.resources.privateDir = QFile::decodeName(tmpl);
    return rt.resources.privateDir;
}

QString MakeTempFileName(Runtime& rt, const QString& extension, int* errnoOut) {
    QString dir = PrivateTempDir(rt);
    if (dir.isEmpty()) {
        if (errnoOut) *errnoOut = errno;
        return QString();
    }
    const QString ext = ValidExtension(extension) ? extension : QStringLiteral("tmp");
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const quint32 r = QRandomGenerator::global()->bounded(0x10000u);
        // r is 0..0xFFFF as four upper-case hex digits: r = 0x1a3 gives "TMP01A3.", then the
        // extension in its own case.
        const QString name = QStringLiteral("TMP%1.").arg(r, 4, 16, QChar('0')).toUpper() + ext;
        const QString native = dir + u'/' + name;
        // O_EXCL makes an existing name fail with EEXIST, which only leads to another random name.
        int fd = ::open(QFile::encodeName(native).constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                        0600);
        if (fd >= 0) {
            ::close(fd);
            return rt.paths().toWindows(native);
        }
        if (errno != EEXIST) {
            if (errnoOut) *errnoOut = errno;
            return QString();
        }
    }
    // After 1000 taken names the failure is reported as EEXIST.
    if (errnoOut) *errnoOut = EEXIST;
    return QString();
}

QString ResourcePath(const Runtime& rt, const QString& name) {
    const QStringList& names = rt.header.resourceNames;
    // Index 0 is skipped; extracted is parallel to resourceNames by index, and an empty entry
    // means not extracted.
    for (qsizetype i = 1; i < names.size(); ++i)
        if (equalsNoCase(names[i], name) && i < rt.resources.extracted.size() && !rt.resources.extracted[i].isEmpty())
            return rt.resources.extracted[i];
    return name;
}

void RemoveExtractedResources(Runtime& rt) {
    for (const QString& p : rt.resources.extracted)
        if (!p.isEmpty()) QFile::remove(rt.paths().toNative(p));
    // Keeps one empty entry so index 0 stays a placeholder.
    rt.resources.extracted = QStringList{QString()};
    if (!rt.resources.privateDir.isEmpty()) {
        QDir(rt.resources.privateDir).removeRecursively();
        rt.resources.privateDir.clear();
    }
}

}  // namespace brenko
