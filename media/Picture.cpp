// Picture files by content. Qt's image readers decode the raster formats;
// the size is checked before decoding and the reader's allocation limit set,
// so a header that claims a huge picture costs nothing. Metafiles are played
// by our own player (Metafile.h).
#include "media/Picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <ctime>
#include <list>
#include <optional>
#include <sys/stat.h>

#include "media/Metafile.h"
#include "platform/FileWrite.h"
#include "platform/InputFile.h"

namespace brenko {
namespace {

quint32 U32(const QByteArray& b, qsizetype off) {
    if (off < 0 || off + 4 > b.size()) return 0;
    const auto* d = reinterpret_cast<const uchar*>(b.constData()) + off;
    return quint32(d[0]) | quint32(d[1]) << 8 | quint32(d[2]) << 16 | quint32(d[3]) << 24;
}
quint16 U16(const QByteArray& b, qsizetype off) {
    if (off < 0 || off + 2 > b.size()) return 0;
    const auto* d = reinterpret_cast<const uchar*>(b.constData()) + off;
    return quint16(d[0] | d[1] << 8);
}
void PutU32(QByteArray& b, qsizetype off, quint32 v) {
    for (int i = 0; i < 4; ++i) b[off + i] = char((v >> (8 * i)) & 0xFF);
}

bool IsDibHeader(const QByteArray& b) {
    const quint32 size = U32(b, 0);
    if (size == 12) return b.size() > 12 && U16(b, 8) == 1;
    static const quint32 known[] = {40, 52, 56, 64, 108, 124};
    return std::find(std::begin(known), std::end(known), size) != std::end(known) && b.size() > qsizetype(size) &&
           U16(b, 12) == 1;
}

bool IsIcon(const QByteArray& b) {
    return U16(b, 0) == 0 && (U16(b, 2) == 1 || U16(b, 2) == 2) && U16(b, 4) > 0 && b.size() >= 6 + 16 * U16(b, 4);
}

// An icon file holds a few sizes of one picture; the entries beyond these
// are not looked at (a directory of thousands would be decoded one by one).
constexpr quint16 kMaxIconEntries = 64;

// The largest image of an icon or cursor file, the deepest among equals.
QImage BestIconImage(const QByteArray& bytes) {
    QByteArray ico = bytes;
    ico[2] = 1;   // a cursor is read as an icon; its hot spot does not matter here
    if (U16(ico, 4) > kMaxIconEntries) {
        ico[4] = char(kMaxIconEntries & 0xFF);
        ico[5] = char(kMaxIconEntries >> 8);
    }
    QBuffer buffer(&ico);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    reader.setAllocationLimit(int(kPictureMaxBytes >> 20));
    QImage best;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i)) break;
        const QImage img = reader.read();
        if (img.isNull() || !PictureSizeAllowed(img.size())) continue;
        const qint64 area = qint64(img.width()) * img.height(), bestArea = qint64(best.width()) * best.height();
        if (best.isNull() || area > bestArea || (area == bestArea && img.depth() > best.depth())) best = img;
    }
    return best;
}

}  // namespace

bool PictureSizeAllowed(QSize size) {
    return size.width() > 0 && size.height() > 0 && size.width() <= kPictureMaxSide && size.height() <= kPictureMaxSide &&
           qint64(size.width()) * size.height() * 4 <= kPictureMaxBytes;
}

QImage DecodeImageLimited(const QByteArray& bytes, const QByteArray& format) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(int(kPictureMaxBytes >> 20));
    const QSize size = reader.size();
    if (size.isValid() && !PictureSizeAllowed(size)) return {};
    QImage img = reader.read();
    if (img.isNull() || !PictureSizeAllowed(img.size())) return {};
    return img;
}

QByteArray BmpFromDib(const QByteArray& dib) {
    if (!IsDibHeader(dib)) return {};
    const quint32 headerSize = U32(dib, 0);
    quint64 table = 0;
    if (headerSize == 12) {
        const int bpp = U16(dib, 10);
        if (bpp <= 8) table = quint64(3) << bpp;
    } else {
        const int bpp = U16(dib, 14);
        const quint32 compression = U32(dib, 16);
        quint64 used = U32(dib, 32);
        if (used == 0 && bpp <= 8) used = quint64(1) << bpp;
        table = used * 4;
        if (headerSize == 40 && compression == 3) table += 12;
        if (headerSize == 40 && compression == 6) table += 16;
    }
    const quint64 offBits = 14 + headerSize + table;
    if (offBits > quint64(dib.size()) + 14) return {};
    QByteArray bmp(14, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutU32(bmp, 2, quint32(14 + dib.size()));
    PutU32(bmp, 10, quint32(offBits));
    return bmp + dib;
}

Picture ReadPicture(const QByteArray& bytes) {
    Picture pic;
    if (bytes.size() < 4) return pic;
    if (bytes.startsWith("BM")) {
        pic.image = DecodeImageLimited(bytes, "BMP");
    } else if (IsIcon(bytes)) {
        pic.kind = Picture::Kind::Icon;
        pic.image = BestIconImage(bytes);
        pic.bytes = bytes;
    } else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        pic.kind = Picture::Kind::Gif;
        pic.image = DecodeImageLimited(bytes, "GIF");
    } else if (bytes.startsWith("\xFF\xD8\xFF")) {
        pic.kind = Picture::Kind::Jpeg;
        pic.image = DecodeImageLimited(bytes, "JPEG");
    } else if (bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        pic.kind = Picture::Kind::Png;
        pic.image = DecodeImageLimited(bytes, "PNG");
    } else if (MetafileKindOf(bytes) != MetafileKind::None) {
        pic.kind = Picture::Kind::Metafile;
        pic.image = RenderMetafile(bytes, kPictureMaxSide, kMetafileMaxBytes);
        pic.bytes = bytes;
    } else if (IsDibHeader(bytes)) {
        const QByteArray bmp = BmpFromDib(bytes);
        if (!bmp.isEmpty()) pic.image = DecodeImageLimited(bmp, "BMP");
    }
    if (pic.image.isNull()) return {};
    return pic;
}

namespace {

// Decoded picture files by the file's identity and change times, so that a
// picture used again (a window's icon, the same picture on many elements)
// is not read and decoded again while the file stays as it was. Small: it
// holds what scripts reuse, not what they show once. A file changed within
// the last seconds is not kept: the clock that stamps files is coarse, and
// a rewrite in the same tick would keep the old stamps.
class DecodedFiles {
public:
    struct Key {
        dev_t dev;
        ino_t ino;
        off_t size;
        timespec mtime, ctime;
        bool operator==(const Key& o) const {
            return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
                   mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
                   ctime.tv_nsec == o.ctime.tv_nsec;
        }
    };

    std::optional<Picture> find(const Key& key) {
        QMutexLocker lock(&mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (!(it->key == key)) continue;
            entries_.splice(entries_.begin(), entries_, it);   // the most recent first
            return entries_.front().picture;
        }
        return std::nullopt;
    }

    void add(const Key& key, const Picture& picture) {
        const qint64 cost = costOf(picture);
        if (cost > kMaxBytes / 4) return;
        QMutexLocker lock(&mutex_);
        entries_.push_front({key, picture});
        bytes_ += cost;
        while (entries_.size() > kMaxEntries || bytes_ > kMaxBytes) {
            bytes_ -= costOf(entries_.back().picture);
            entries_.pop_back();
        }
    }

private:
    static constexpr size_t kMaxEntries = 64;
    static constexpr qint64 kMaxBytes = qint64(64) << 20;
    struct Entry {
        Key key;
        Picture picture;
    };
    static qint64 costOf(const Picture& p) { return p.image.sizeInBytes() + p.bytes.size() + 256; }

    QMutex mutex_;
    std::list<Entry> entries_;
    qint64 bytes_ = 0;
};

bool Settled(const timespec& stamp) {
    timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    constexpr qint64 kSettledNs = 2'000'000'000;
    return (qint64(now.tv_sec) - stamp.tv_sec) * 1'000'000'000 + (now.tv_nsec - stamp.tv_nsec) > kSettledNs;
}

DecodedFiles& Decoded() {
    static DecodedFiles cache;
    return cache;
}

}  // namespace

Picture ReadPictureFile(const QString& nativePath) {
    // Folders, FIFOs and devices are no pictures, and nothing above the
    // bound is read.
    InputFile f;
    struct stat st;
    if (!f.open(nativePath) || ::fstat(f.fd(), &st) != 0) return {};
    const DecodedFiles::Key key{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    if (std::optional<Picture> known = Decoded().find(key)) return *known;
    QByteArray bytes;
    if (!f.readAll(bytes, std::min(InputBound::kPicture, kPictureMaxBytes))) return {};
    Picture picture = ReadPicture(bytes);
    // A picture whose drawing the program's end cut short is not kept.
    if (!StopRequested() && Settled(st.st_mtim) && Settled(st.st_ctim)) Decoded().add(key, picture);
    return picture;
}

bool SavePicture(const Picture& picture, const QString& nativePath) {
    if (picture.isNull()) return false;
    const bool own = (picture.kind == Picture::Kind::Icon || picture.kind == Picture::Kind::Metafile) &&
                     !picture.bytes.isEmpty();
    QByteArray bytes;
    if (own) {
        bytes = picture.bytes;
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.image.save(&buffer, picture.kind == Picture::Kind::Icon ? "ICO" : "BMP")) return false;
    }
    // Written beside the target and renamed over it when complete; a
    // folder, FIFO or device named as the target is refused, never replaced.
    ReplacementFile out;
    int err = 0;
    return out.open(nativePath, err) && out.write(bytes) && out.commit(err);
}

}  // namespace brenko
