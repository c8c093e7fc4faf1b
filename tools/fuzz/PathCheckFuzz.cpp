// libFuzzer target: any text typed into the directory dialog's path field,
// with any default drive and check kind. The check never changes anything;
// an accepted path is a drive root or has only allowed names, and ends in "\".
#include <QDir>

#include "system/PathValidation.h"
#include "tools/fuzz/FuzzSupport.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto rt = fuzz::MakeRuntime();
    const QString text = fuzz::TextOf(data, size);
    // The first line is the default drive, the rest the typed path.
    const qsizetype nl = text.indexOf(u'\n');
    const QString drive = nl < 0 ? QStringLiteral("C:") : text.left(nl);
    const QString path = nl < 0 ? text : text.mid(nl + 1);
    const QString cwd = QDir::currentPath();
    for (PathCheckKind kind : {PathCheckKind::None, PathCheckKind::MustExist, PathCheckKind::MustNotExist}) {
        const PathCheck c = CheckDirectoryPath(rt->paths(), path, drive, kind);
        if (c.valid) {
            if (!c.path.endsWith(u'\\') || c.path.size() < 3 || c.path[1] != u':') __builtin_trap();
            if (c.path.contains(u'*') || c.path.contains(u'?') || c.path.mid(2).contains(u"\\\\")) __builtin_trap();
            if (c.driveNotice) __builtin_trap();
        }
        if (c.driveNotice && c.valid) __builtin_trap();
        (void)InvalidPathNotice(c, path, QStringLiteral("T"));
    }
    if (QDir::currentPath() != cwd) __builtin_trap();
    return 0;
}
