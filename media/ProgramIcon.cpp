// Program icons. A Windows program keeps its icons as resources: a group
// (type 14) lists its sizes, each member is an icon image (type 3) found by
// its number. We rebuild a one-image icon file from the member and let the
// picture reader decode it.
#include "media/ProgramIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <optional>
#include <unistd.h>

#include "media/Picture.h"
#include "platform/InputFile.h"
#include "platform/MimeApps.h"

namespace brenko {
namespace {

constexpr quint32 kGroupIcon = 14;
constexpr quint32 kIcon = 3;

// Reads little-endian values from a borrowed byte array with bounds checks. A read that would run
// past the end yields 0 instead of failing, so callers check has() where a zero could pass for
// real data. The array must outlive the reader.
struct Reader {
    const QByteArray& b;
    // It compares len with the room left after off instead of adding the two, so a huge offset
    // cannot wrap around and pass the check.
    bool has(quint64 off, quint64 len) const { return off <= quint64(b.size()) && len <= quint64(b.size()) - off; }
    quint8 u8(quint64 off) const { return has(off, 1) ? quint8(b[qsizetype(off)]) : 0; }
    quint16 u16(quint64 off) const { return has(off, 2) ? quint16(u8(off) | u8(off + 1) << 8) : 0; }
    quint32 u32(quint64 off) const { return has(off, 4) ? quint32(u16(off)) | quint32(u16(off + 2)) << 16 : 0; }
};

// One row of the section table: where the section lies in memory and how large it is there, and
// where its bytes start in the file and how many there are.
struct Section {
    quint32 va, size, raw, rawSize;
};

class PeResources {
public:
    // It checks the DOS header, the PE signature, the optional header, the data directories and
    // the section table in that order. Any failed check returns early and leaves base_ at 0, so
    // valid() reports false.
    explicit PeResources(const QByteArray& bytes) : r_{bytes} {
        if (r_.u16(0) != 0x5A4D) return;   // "MZ"
        const quint64 pe = r_.u32(0x3C);
        if (r_.u32(pe) != 0x00004550) return;   // "PE\0\0"
        const quint16 sections = r_.u16(pe + 6), optSize = r_.u16(pe + 20);
        const quint64 opt = pe + 24;
        const quint16 magic = r_.u16(opt);
        quint64 dirs, count;
        // The two accepted magic values keep the directory count and the directory array at
        // different offsets. Any other magic is refused.
        if (magic == 0x10B) {
            count = r_.u32(opt + 92);
            dirs = opt + 96;
        } else if (magic == 0x20B) {
            count = r_.u32(opt + 108);
            dirs = opt + 112;
        } else {
            return;
        }
        // Each directory is 8 bytes, so offset 16 is the third one, the resource directory. A
        // count below 3 means the file has none.
        if (count < 3 || !r_.has(dirs + 16, 8)) return;
        const quint32 rva = r_.u32(dirs + 16);
        // The section table follows the optional header, whose length comes from the file header.
        // Each row is 40 bytes, read at offsets 8, 12, 16 and 20.
        const quint64 table = opt + optSize;
        if (!r_.has(table, quint64(sections) * 40)) return;
        for (quint16 i = 0; i < sections; ++i) {
            const quint64 s = table + quint64(i) * 40;
            // The extent is the larger of the virtual size and the raw size, so an address is
            // recognised by either one. fileOffset still refuses offsets past the raw bytes.
            sections_.push_back({r_.u32(s + 12), std::max(r_.u32(s + 8), r_.u32(s + 16)), r_.u32(s + 20),
                                 r_.u32(s + 16)});
        }
        // The address of the resource directory becomes a file offset. Every directory and
        // data-entry offset below is relative to it.
        if (auto at = fileOffset(rva)) base_ = *at;
    }

    bool valid() const { return base_ != 0; }

    // The data of the first resource of the type (with the id, or any),
    // first language.
    std::optional<QByteArray> find(quint32 type, std::optional<quint32> id) const {
        // There are three directory levels: type, id and language. A set high bit marks a
        // subdirectory, so the first two levels must have it and the language entry must not,
        // because it points at a 16-byte data entry that holds the data's address and size.
        const auto typeDir = entry(base_, type);
        if (!typeDir || !(*typeDir & 0x80000000u)) return {};
        const auto nameDir = entry(base_ + (*typeDir & 0x7FFFFFFF), id);
        if (!nameDir || !(*nameDir & 0x80000000u)) return {};
        const auto lang = entry(base_ + (*nameDir & 0x7FFFFFFF), std::nullopt);
        if (!lang || (*lang & 0x80000000u)) return {};
        const quint64 data = base_ + *lang;
        if (!r_.has(data, 16)) return {};
        const auto at = fileOffset(r_.u32(data));
        const quint32 size = r_.u32(data + 4);
        if (!at || !r_.has(*at, size)) return {};
        return r_.b.mid(qsizetype(*at), qsizetype(size));
    }

private:
    // Maps an address to a file offset through the first section that covers it. For example, a
    // section at 0x1000 whose raw data starts at 0x400 maps 0x1010 to 0x410, provided that lies
    // within the raw size and the file.
    std::optional<quint64> fileOffset(quint32 rva) const {
        for (const Section& s : sections_) {
            if (rva >= s.va && rva - s.va < s.size) {
                const quint64 off = quint64(rva - s.va);
                if (off >= s.rawSize) return {};
                const quint64 at = quint64(s.raw) + off;
                if (!r_.has(at, 1)) return {};
                return at;
            }
        }
        return {};
    }
    // The offset field of the directory's entry with that id (or its first
    // entry, named ones first, as the directory lists them).
    std::optional<quint32> entry(quint64 dir, std::optional<quint32> id) const {
        // A directory has a 16-byte header with the named and id entry counts at offsets 12 and
        // 14, followed by 8-byte entries. A named entry has the high bit set in its name field, so
        // an id never matches it. With no id, the first entry is taken.
        if (!r_.has(dir, 16)) return {};
        const quint32 n = quint32(r_.u16(dir + 12)) + r_.u16(dir + 14);
        if (!r_.has(dir + 16, quint64(n) * 8)) return {};
        for (quint32 i = 0; i < n; ++i) {
            const quint64 e = dir + 16 + quint64(i) * 8;
            const quint32 name = r_.u32(e);
            if (!id || (!(name & 0x80000000u) && name == *id)) return r_.u32(e + 4);
        }
        return {};
    }

    Reader r_;
    std::vector<Section> sections_;
    quint64 base_ = 0;
};

// Any size other than a 32-pixel square is fitted with its aspect kept, so a 64 by 32 image
// becomes 32 by 16. Images that are not null come back as ARGB32.
QImage Scaled(const QImage& img) {
    if (img.isNull()) return {};
    if (img.size() == QSize(kProgramIconSize, kProgramIconSize)) return img.convertToFormat(QImage::Format_ARGB32);
    return img.scaled(kProgramIconSize, kProgramIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// An absolute Icon value is read as a picture file. Any other value is looked up as a theme icon
// name.
QImage ThemeIcon(const QString& name) {
    if (name.isEmpty()) return {};
    if (QFileInfo(name).isAbsolute()) return Scaled(ReadPictureFile(name).image);
    const QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) return {};
    return Scaled(icon.pixmap(kProgramIconSize, kProgramIconSize).toImage());
}

// The Icon of the first desktop entry whose Exec runs the file (by its full
// path or its file name).
QImage DesktopEntryIcon(const QString& nativePath) {
    const QString fileName = QFileInfo(nativePath).fileName();
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QFileInfoList entries = QDir(dir).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QFileInfo& info : entries) {
            const InputData entry = ReadInputFile(info.filePath(), {InputBound::kSmall});
            if (!entry.ok()) continue;
            bool main = false;
            QString exec, icon;
            // Only keys inside the [Desktop Entry] group count, since each group header switches
            // main. A later Exec or Icon line replaces an earlier one.
            for (const QByteArray& raw : entry.bytes.split('\n')) {
                const QString line = QString::fromUtf8(raw).trimmed();
                if (line.startsWith(u'[')) {
                    main = line == QLatin1String("[Desktop Entry]");
                } else if (main && line.startsWith(QLatin1String("Exec="))) {
                    exec = line.mid(5);
                } else if (main && line.startsWith(QLatin1String("Icon="))) {
                    icon = line.mid(5).trimmed();
                }
            }
            const QStringList words = SplitExecLine(exec);
            if (words.isEmpty() || icon.isEmpty()) continue;
            const QString program = words.first();
            // A program containing a slash must equal the full path, while a bare name matches on
            // the file name alone. An entry whose icon fails to load does not end the search.
            if (program == nativePath || (!program.contains(u'/') && program == fileName)) {
                const QImage img = ThemeIcon(icon);
                if (!img.isNull()) return img;
            }
        }
    }
    return {};
}

// A sheet of paper with a folded corner, for files with no icon at all.
QImage GenericIcon() {
    // The coordinates fit a 32-pixel square. The half-pixel positions centre each 1-pixel stroke
    // on a row of whole pixels.
    QImage img(kProgramIconSize, kProgramIconSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(6.5, 2.5);
    sheet.lineTo(19.5, 2.5);
    sheet.lineTo(26.5, 9.5);
    sheet.lineTo(26.5, 29.5);
    sheet.lineTo(6.5, 29.5);
    sheet.closeSubpath();
    p.fillPath(sheet, Qt::white);
    p.strokePath(sheet, QPen(QColor(80, 80, 80), 1));
    QPainterPath fold;
    fold.moveTo(19.5, 2.5);
    fold.lineTo(19.5, 9.5);
    fold.lineTo(26.5, 9.5);
    p.strokePath(fold, QPen(QColor(80, 80, 80), 1));
    // This draws three text lines at y 14, 18 and 22.
    for (int y = 14; y <= 24; y += 4) p.fillRect(QRectF(10, y, 13, 1.5), QColor(150, 150, 150));
    return img;
}

}  // namespace

QByteArray ProgramIconFile(const QByteArray& bytes) {
    const PeResources res(bytes);
    if (!res.valid()) return {};
    const auto group = res.find(kGroupIcon, std::nullopt);
    if (!group) return {};
    const Reader g{*group};
    const quint16 count = g.u16(4);
    // A group starts with a 6-byte header: its second field must be 1 and its third gives the
    // member count. The 14-byte entries follow, and all of them must be present.
    if (g.u16(2) != 1 || count == 0 || !g.has(6, quint64(count) * 14)) return {};
    // The member nearest to 32 pixels, the deepest among equals.
    int best = -1, bestDistance = 0, bestDepth = 0;
    for (int i = 0; i < count; ++i) {
        const quint64 e = 6 + quint64(i) * 14;
        // A width byte of 0 means 256 pixels.
        const int size = g.u8(e) == 0 ? 256 : g.u8(e);
        const int distance = std::abs(size - kProgramIconSize), depth = g.u16(e + 6);
        // For example, members of 16, 48 and 256 pixels lie 16, 16 and 224 away. The first two
        // tie, and 48 wins only with a greater depth, because an equal depth keeps the earlier
        // member.
        if (best < 0 || distance < bestDistance || (distance == bestDistance && depth > bestDepth)) {
            best = i;
            bestDistance = distance;
            bestDepth = depth;
        }
    }
    const quint64 e = 6 + quint64(best) * 14;
    // The member's image is found by the id in the last two bytes of its entry.
    const auto image = res.find(kIcon, g.u16(e + 12));
    if (!image || image->isEmpty()) return {};
    // This builds a 6-byte header (type 1, one image) and one 16-byte entry. The entry holds the
    // group entry's first 8 bytes, the image size as four little-endian bytes, and the offset 22,
    // just past both headers.
    QByteArray ico(22, '\0');
    ico[2] = 1;
    ico[4] = 1;
    for (int k = 0; k < 8; ++k) ico[6 + k] = (*group)[qsizetype(e + k)];   // size, colours, planes, depth
    const quint32 size = quint32(image->size());
    for (int k = 0; k < 4; ++k) ico[14 + k] = char((size >> (8 * k)) & 0xFF);
    ico[18] = 22;
    return ico + *image;
}

QImage LoadProgramIcon(const QString& nativePath) {
    // Only files have icons: a folder, FIFO or device gives none, at once.
    InputFile f;
    if (!f.open(nativePath)) return {};
    // Only two bytes are read before committing to the whole file. Only files that start with MZ
    // are read, and then up to the smaller of the two limits.
    char magic[2] = {};
    QByteArray program;
    if (::pread(f.fd(), magic, 2, 0) == 2 && magic[0] == 'M' && magic[1] == 'Z' &&
        f.readAll(program, std::min(InputBound::kPicture, kPictureMaxBytes))) {
        const QByteArray ico = ProgramIconFile(program);
        if (!ico.isEmpty()) {
            const QImage img = Scaled(ReadPicture(ico).image);
            if (!img.isNull()) return img;
        }
    }
    // A stop request ends the search here, before the desktop entries are scanned.
    if (StopRequested()) return {};
    const QFileInfo info(nativePath);
    // The absolute path lets an Exec line that names the full path match even when the given path
    // is relative.
    QImage img = DesktopEntryIcon(info.absoluteFilePath());
    if (!img.isNull()) return img;
    // The fallbacks run in order: the file type's own icon, then its generic icon, then the drawn
    // sheet.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    img = ThemeIcon(mime.iconName());
    if (img.isNull()) img = ThemeIcon(mime.genericIconName());
    if (img.isNull()) img = GenericIcon();
    return img;
}

}  // namespace brenko
