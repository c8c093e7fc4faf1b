// libFuzzer target: any bytes as an INI file. Parsing keeps every byte; a
// change keeps the file's own index in step with what a new parse of the
// written bytes finds.
#include "system/IniFile.h"
#include "tools/fuzz/FuzzSupport.h"

using namespace brenko;

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

// The same sections, keys and values as a fresh parse of its bytes.
void requireConsistent(const IniFile& f) {
    const IniFile again = IniFile::parse(f.toBytes());
    require(again.toBytes() == f.toBytes());
    require(again.sections() == f.sections());
    for (const QString& s : f.sections()) {
        require(again.keys(s) == f.keys(s));
        for (const QString& k : f.keys(s)) require(again.value(s, k) == f.value(s, k));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniFile f = IniFile::parse(bytes);
    require(f.toBytes() == bytes);
    requireConsistent(f);

    // Names for the changes come from the file itself, or fixed ones.
    const QStringList sections = f.sections();
    const QString section = sections.isEmpty() ? QStringLiteral("Neu") : sections.last();
    const QStringList keys = f.keys(section);
    const QString key = keys.isEmpty() ? QStringLiteral("Schlüssel") : keys.first();
    const QString value = QString::fromLatin1(bytes.left(40));

    if (f.setValue(section, key, value)) require(f.value(section, key).has_value());
    requireConsistent(f);
    if (f.setValue(QStringLiteral("Anhang"), QStringLiteral("k"), QStringLiteral(" \"x\" ")))
        require(f.value(QStringLiteral("anhang"), QStringLiteral("K")) == QStringLiteral("x"));
    requireConsistent(f);
    f.removeKey(section, key);
    requireConsistent(f);
    if (f.removeSection(section)) require(!f.hasSection(section));
    requireConsistent(f);
    return 0;
}
