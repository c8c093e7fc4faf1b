/*
 * Registers font files with Qt's application font database, keyed by absolute path, so relative
 * and absolute spellings of one file share a single entry. A second add of the same file reports
 * success without loading it again. Remove unregisters the font and forgets the path, even when Qt
 * reports failure.
 */
#include "platform/gui/QtFontRegistry.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>

namespace brenko {

namespace {

class QtFontRegistry final : public FontRegistry {
public:
    bool add(const QString& nativeFile) override {
        const QString key = QFileInfo(nativeFile).absoluteFilePath();
        if (ids_.contains(key)) return true;
        const int id = QFontDatabase::addApplicationFont(key);
        if (id < 0) return false;
        ids_.insert(key, id);
        return true;
    }
    bool remove(const QString& nativeFile) override {
        const QString key = QFileInfo(nativeFile).absoluteFilePath();
        const auto it = ids_.constFind(key);
        if (it == ids_.constEnd()) return false;
        const bool ok = QFontDatabase::removeApplicationFont(*it);
        // The entry goes even when Qt refuses the removal, so a later add of the same file asks Qt
        // again rather than answering true.
        ids_.erase(it);
        return ok;
    }

private:
    QHash<QString, int> ids_;
};

}  // namespace

std::unique_ptr<FontRegistry> makeQtFontRegistry() { return std::make_unique<QtFontRegistry>(); }

}  // namespace brenko
