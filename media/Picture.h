// Pictures as scripts load and save them: the file formats of the old
// picture object (bitmap, DIB, icon, cursor, Windows and enhanced metafile,
// GIF, JPEG, and PNG besides), recognised by their content, decoded with
// limits so that a hostile file costs no more than a large honest one.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace brenko {

// Pictures larger than this on a side, or whose decoded image would need
// more bytes than this, are refused like a missing file.
inline constexpr int kPictureMaxSide = 16384;
inline constexpr qint64 kPictureMaxBytes = qint64(256) << 20;
// Metafiles are drawn, not decoded, and their drawing costs by the area:
// their image is held to a quarter of that (4096 by 4096 pixels).
inline constexpr qint64 kMetafileMaxBytes = qint64(64) << 20;

struct Picture {
    enum class Kind { Bitmap, Icon, Metafile, Gif, Jpeg, Png };
    QImage image;           // null: no picture
    Kind kind = Kind::Bitmap;
    QByteArray bytes;       // icons and metafiles: the file's own bytes, saved as they came

    bool isNull() const { return image.isNull(); }
};

// The picture in the bytes, by their content; a null picture when they hold
// none, are too large, or are too broken to show anything. A truncated
// bitmap, GIF or JPEG gives what could be read, or nothing.
Picture ReadPicture(const QByteArray& bytes);
Picture ReadPictureFile(const QString& nativePath);

// Bitmaps, GIF, JPEG and PNG pictures are written as BMP, icons and
// metafiles as their own bytes. The file is replaced only when everything
// was written; false on any failure.
bool SavePicture(const Picture& picture, const QString& nativePath);

// Whether an image of that size is within the limits above (32 bits a pixel).
bool PictureSizeAllowed(QSize size);

// Decodes image file bytes (format by content when empty) within the limits.
QImage DecodeImageLimited(const QByteArray& bytes, const QByteArray& format = {});

// A BMP file around a device-independent bitmap (info header, colour table
// and bits, without the 14-byte file header); empty when the header is not
// one of a DIB.
QByteArray BmpFromDib(const QByteArray& dib);

}  // namespace brenko
