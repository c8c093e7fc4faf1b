/*
 * Keeps the named clipboard formats of a desktop without a window system: formatNumber gives each
 * distinct name a number, and the named-format methods store texts as UTF-16LE bytes under the
 * same upper(name) key.
 */
#include "platform/Desktop.h"

#include <QtEndian>

#include "platform/Text.h"

namespace brenko {

namespace {

// The window system's registered formats: numbers from 0xC000 to 0xFFFF,
// names of at most 255 characters.
constexpr int kFirstFormat = 0xC000;
constexpr int kLastFormat = 0xFFFF;
constexpr qsizetype kMaxFormatName = 255;

}  // namespace

// Numbers go out in order of first request and are never freed: the first new name gets 0xC000 and
// the next 0xC001. formatNumbers_ is mutable, so Read and Has register a name too.
int Desktop::formatNumber(const QString& name) const {
    if (name.isEmpty() || name.size() > kMaxFormatName) return 0;
    const QString key = upper(name);
    if (auto it = formatNumbers_.find(key); it != formatNumbers_.end()) return it->second;
    const int number = kFirstFormat + int(formatNumbers_.size());
    // After 0x4000 names the range is used up; the name is not recorded and 0 is returned.
    if (number > kLastFormat) return 0;
    formatNumbers_.emplace(key, number);
    return number;
}

QByteArray Desktop::toUtf16Le(const QString& text) {
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

QString Desktop::fromUtf16Le(const QByteArray& bytes) {
    // Halving drops an odd trailing byte: 5 bytes give 2 characters.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.constData(), text.size(), text.data());
    if (const qsizetype zero = text.indexOf(QChar(0)); zero >= 0) text.truncate(zero);
    return text;
}

int Desktop::StoreNamedFormat(const QString& name, const QString& text) {
    const int number = formatNumber(name);
    if (number) formats_[upper(name)] = toUtf16Le(text);
    return number;
}

std::optional<QString> Desktop::ReadNamedFormat(const QString& name) const {
    if (!formatNumber(name)) return std::nullopt;
    auto it = formats_.find(upper(name));
    if (it == formats_.end()) return std::nullopt;
    return fromUtf16Le(it->second);
}

bool Desktop::HasNamedFormat(const QString& name) const {
    return formatNumber(name) && formats_.count(upper(name)) != 0;
}

}  // namespace brenko
