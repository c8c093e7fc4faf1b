#include "media/Printer.h"
#include "platform/PrintSpooler.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "core/ErrorReport.h"
#include "core/Runtime.h"
#include "media/Media.h"
#include "platform/Text.h"
#include "system/IniFile.h"

namespace brenko {

namespace {

std::optional<QString> printerSetting(Runtime& rt, const QString& key) {
    return SettingValue(rt, QStringLiteral("Printer"), key);
}

bool isPdfPrinter(const QString& name) { return name.compare(QStringView(kPdfPrinter), Qt::CaseInsensitive) == 0; }

// One option of a CUPS destination, empty when it has none.
QString cupsOption(const QString& printer, const char* option) { return SpoolerDestinationOption(printer, option); }

QFont fontOf(const FontChoice& c) {
    QFont f(c.family.isEmpty() ? QStringLiteral("Arial") : c.family);
    f.setPointSizeF(c.size > 0 && c.size < 1639 ? c.size : 10);
    f.setBold(c.bold);
    f.setItalic(c.italic);
    f.setUnderline(c.underline);
    f.setStrikeOut(c.strikeout);
    return f;
}

FontChoice choiceOf(const QFont& f, int colour) {
    return FontChoice{f.family(), f.pointSizeF() > 0 ? f.pointSizeF() : 10, f.bold(), f.italic(), f.underline(),
                      f.strikeOut(), colour};
}

// The font lives in two places: the dialogs keep theirs (Runtime::printer),
// commands draw with the surface's. Whichever changed since the last
// exchange wins.
void shareFont(Runtime& rt, MediaState& m) {
    PrinterSurface& s = *m.printer;
    if (!m.fontShared || rt.printer.font != m.sharedFont) s.font = fontOf(rt.printer.font);
    else rt.printer.font = choiceOf(s.font, rt.printer.font.colour);
    m.sharedFont = rt.printer.font;
    m.fontShared = true;
}

// A job name as a file name: no separators or control characters.
QString fileNameOf(const QString& jobName) {
    QString n;
    for (const QChar c : jobName) n += (c < u' ' || c == u'/' || c == u'\\' || c == u':') ? u'_' : c;
    n = n.trimmed();
    while (n.startsWith(u'.')) n.remove(0, 1);
    if (n.isEmpty()) n = QStringLiteral("Dokument");
    return n.left(200);
}

// Hidden names of documents being written where a folder has no unnamed
// files: ".brenko-druck-XXXXXX.pdf".
const QByteArray kStrayPrefix(".brenko-druck-");
const QByteArray kStraySuffix(".pdf");
bool isStrayName(const QByteArray& n) {
    return n.size() == kStrayPrefix.size() + 6 + kStraySuffix.size() && n.startsWith(kStrayPrefix) &&
           n.endsWith(kStraySuffix);
}

// Removes the hidden documents of runtimes that were killed while they
// printed: ours, and no longer locked by the runtime writing them.
void removeStrays(const QByteArray& dir) {
    const int dirfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return;
    const int listfd = ::dup(dirfd);
    DIR* d = listfd < 0 ? nullptr : ::fdopendir(listfd);
    if (!d) {
        if (listfd >= 0) ::close(listfd);
        ::close(dirfd);
        return;
    }
    while (dirent* e = ::readdir(d)) {
        if (!isStrayName(QByteArray(e->d_name))) continue;
        const int fd = ::openat(dirfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
    ::close(dirfd);
}

}  // namespace

// ---- the device ----

PrinterSurface::PrinterSurface(Runtime& rt)
    : Surface(1440.0 / kPrinterDpi, 1440.0 / kPrinterDpi), rt_(rt) {
    fillStyle = kFillTransparent;
    // Texts are measured on the printer before its document opens (a right
    // aligned first text): it must count the pixels the page will have.
    printer_.setResolution(kPrinterDpi);
}

PrinterSurface::~PrinterSurface() {
    if (documentOpen() || !tempFile_.isEmpty()) endDocument();
}

QPageLayout PrinterSurface::layout() const {
    const PrinterSetup& s = rt_.printer.setup;
    const QString& name = rt_.printer.name;
    QPageLayout l(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!name.isEmpty() && !isPdfPrinter(name)) {
        // A CUPS printer's own paper and unprintable margins.
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (!info.isNull()) {
            QPrinter probe(info, QPrinter::HighResolution);
            l = probe.pageLayout();
        }
    }
    if (s.paperSize > 0) {
        const QPageSize size(QPageSize::id(s.paperSize));
        if (size.isValid()) l.setPageSize(size, l.margins());
    }
    l.setOrientation(s.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return l;
}

QSize PrinterSurface::sizePx() const {
    if (documentOpen()) return printer_.pageRect(QPrinter::DevicePixel).toRect().size();
    return layout().paintRectPixels(kPrinterDpi).size();
}

QPoint PrinterSurface::offsetsPx() const {
    const QMargins m = layout().marginsPixels(kPrinterDpi);
    return QPoint(m.left(), m.top());
}

void PrinterSurface::clear() { textX = textY = 0; }

bool PrinterSurface::beginPainter(QPainter& p) {
    // A document whose painter was ended elsewhere is finished first.
    if (!tempFile_.isEmpty()) deliver();
    const bool pdf = isPdfPrinter(rt_.printer.name) || rt_.printer.name.isEmpty();
    const QString dir = pdf ? PdfFolder(rt_) : QDir::tempPath();
    if (!QDir().mkpath(dir) || !openTemporary(dir)) return false;
    jobName_ = rt_.header.title.isEmpty() ? QStringLiteral("Brenko") : rt_.header.title;
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setResolution(kPrinterDpi);
    printer_.setFullPage(false);
    printer_.setPageLayout(layout());
    printer_.setDocName(jobName_);
    printer_.setCreator(QStringLiteral("Brenko"));
    printer_.setOutputFileName(tempFile_);
    if (!p.begin(&printer_)) {
        dropTemporary();
        return false;
    }
    documentPrinter = rt_.printer.name;
    documentOrientation = rt_.printer.setup.orientation;
    page = 1;
    pagePending_ = false;
    return true;
}

bool PrinterSurface::ready() {
    // A document of another printer or orientation is finished first.
    if (documentOpen() && (documentPrinter != rt_.printer.name || documentOrientation != rt_.printer.setup.orientation))
        endDocument();
    if (!painter()) {
        SetError(rt_, 482, QStringLiteral("Druckerfehler"));
        return false;
    }
    if (pagePending_) {
        printer_.newPage();
        pagePending_ = false;
    }
    return true;
}

void PrinterSurface::newPage() {
    if (!ready()) return;
    // The page is started by the next output: a document ended right after
    // a new page has no empty last page.
    pagePending_ = true;
    ++page;
    textX = textY = 0;
}

void PrinterSurface::endDocument() {
    end();
    deliver();
}

// Rendered in the folder it goes to, so that finishing is giving it a name.
// The file has none while it is written: a killed runtime leaves nothing.
// Where the file system cannot do that, it has a hidden name and is locked
// while it is written, so that the next document there removes it if its
// runtime was killed.
bool PrinterSurface::openTemporary(const QString& dir) {
    dropTemporary();
    tempDir_ = dir;
    const QByteArray d = QFile::encodeName(dir);
    removeStrays(d);
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    if (procFds) {
        tempFd_ = ::open(d.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (tempFd_ >= 0) {
            tempFile_ = QStringLiteral("/proc/self/fd/%1").arg(tempFd_);
            return true;
        }
    }
    for (int tries = 0; tries < 10; ++tries) {
        QByteArray name = d + '/' + kStrayPrefix + "XXXXXX" + kStraySuffix;
        const int fd = ::mkostemps(name.data(), int(kStraySuffix.size()), O_CLOEXEC);
        if (fd < 0) return false;
        // Locked, and still the file of that name (no sweep took it between).
        struct stat mine, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 &&
            ::stat(name.constData(), &named) == 0 && mine.st_ino == named.st_ino && mine.st_dev == named.st_dev) {
            tempFd_ = fd;
            tempNamed_ = true;
            tempFile_ = QFile::decodeName(name);
            return true;
        }
        ::close(fd);
    }
    return false;
}

void PrinterSurface::dropTemporary() {
    if (tempNamed_ && !tempFile_.isEmpty()) QFile::remove(tempFile_);
    if (tempFd_ >= 0) ::close(tempFd_);
    tempFd_ = -1;
    tempNamed_ = false;
    tempFile_.clear();
}

void PrinterSurface::cancelDocument() {
    end();
    dropTemporary();
    page = 1;
    pagePending_ = false;
    textX = textY = 0;
}

void PrinterSurface::deliver() {
    page = 1;
    pagePending_ = false;
    textX = textY = 0;
    if (tempFile_.isEmpty()) return;
    if (isPdfPrinter(documentPrinter) || documentPrinter.isEmpty()) {
        const QString dir = tempDir_;
        bool named = false;
        if (tempNamed_) {
            const QString target = UniquePdfName(dir, fileNameOf(jobName_));
            named = QFile::rename(tempFile_, target);
            if (named) {
                tempFile_.clear();
                // The hidden file was private; the document gets what any
                // new file of the user gets.
                const mode_t mask = ::umask(0);
                ::umask(mask);
                ::chmod(QFile::encodeName(target).constData(), 0666 & ~mask);
            }
        } else {
            // Linking never replaces: a name taken meanwhile is passed by.
            for (int tries = 0; tries < 100 && !named; ++tries) {
                const QString target = UniquePdfName(dir, fileNameOf(jobName_));
                named = ::linkat(AT_FDCWD, QFile::encodeName(tempFile_).constData(), AT_FDCWD,
                                 QFile::encodeName(target).constData(), AT_SYMLINK_FOLLOW) == 0;
                if (!named && errno != EEXIST) break;
            }
        }
        dropTemporary();
        if (!named) SetError(rt_, 482, QStringLiteral("Druckerfehler"));
        return;
    }
    // A CUPS destination takes the PDF with the copies and sides of the
    // set-up; the orientation is already in the pages.
    const PrinterSetup& s = rt_.printer.setup;
    const char* sides = s.duplex == 2 ? "two-sided-long-edge" : s.duplex == 3 ? "two-sided-short-edge" : "one-sided";
    const int job = SpoolerPrintFile(documentPrinter, tempFile_, jobName_,
                                     {{"copies", QByteArray::number(std::max(1, s.copies))}, {"sides", sides}});
    dropTemporary();
    if (job == 0) SetError(rt_, 482, QStringLiteral("Druckerfehler"));
}

// ---- the runtime's printer ----

PrinterSurface& PrinterSurfaceOf(Runtime& rt) {
    MediaState& m = Media(rt);
    if (!m.printer) {
        if (rt.printer.name.isEmpty()) {
            rt.printer.name = StartPrinter(rt);
            rt.printer.setup.printer = rt.printer.name;
        }
        m.printer = std::make_unique<PrinterSurface>(rt);
    }
    shareFont(rt, m);
    return *m.printer;
}

Surface& PrinterPage(Runtime& rt) {
    PrinterSurface& s = PrinterSurfaceOf(rt);
    s.ready();
    return s;
}

QPointF PrinterMarginsMm(Runtime& rt) {
    PrinterSurface& s = PrinterSurfaceOf(rt);
    const QPoint o = s.offsetsPx();
    return QPointF(o.x() / s.pxPerMmX(), o.y() / s.pxPerMmX());
}

void PrintToPrinter(Runtime& rt, const QString& text, bool newline) {
    // The document is named after the script's title when it starts here.
    PrinterSurface& s = PrinterSurfaceOf(rt);
    if (!s.ready()) return;
    s.print(text, newline);
}

void NewPrinterPage(Runtime& rt) { PrinterSurfaceOf(rt).newPage(); }

void EndPrinterDocument(Runtime& rt) {
    MediaState& m = Media(rt);
    if (m.printer) m.printer->endDocument();
}

void CancelPrinterDocument(Runtime& rt) {
    MediaState& m = Media(rt);
    if (m.printer) m.printer->cancelDocument();
}

PrinterMmScale::PrinterMmScale(Runtime& rt) : s_(PrinterSurfaceOf(rt)), saved_(s_.scaleMode) { s_.scaleMode = kScaleMm; }
PrinterMmScale::~PrinterMmScale() { s_.scaleMode = saved_; }

// ---- printers and settings ----

QStringList InstalledPrinters(Runtime& rt) {
    QStringList names{QString::fromUtf16(kPdfPrinter)};
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        if (!isPdfPrinter(n)) names << n;
    return names;
}

QString StartPrinter(Runtime& rt) {
    const QStringList installed = InstalledPrinters(rt);
    if (const auto chosen = printerSetting(rt, QStringLiteral("Default")); chosen && !chosen->trimmed().isEmpty()) {
        const int i = MatchPrinterName(installed, chosen->trimmed());
        if (i >= 0) return installed[i];
    }
    const QString cupsDefault = QPrinterInfo::defaultPrinterName();
    if (!cupsDefault.isEmpty() && installed.contains(cupsDefault)) return cupsDefault;
    return QString::fromUtf16(kPdfPrinter);
}

QString PdfFolder(Runtime& rt) {
    if (const auto dir = printerSetting(rt, QStringLiteral("PdfDir")); dir && !dir->trimmed().isEmpty()) {
        const QString d = dir->trimmed();
        return d.startsWith(u'/') ? d : rt.paths().toNative(d);
    }
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

QString PrinterPort(Runtime& rt, const QString& name) {
    if (isPdfPrinter(name)) return PdfFolder(rt);
    return cupsOption(name, "device-uri");
}

QString PrinterDriver(Runtime& rt, const QString& name) {
    if (isPdfPrinter(name)) return QString::fromUtf16(kPdfPrinter);
    return cupsOption(name, "printer-make-and-model");
}

QString UniquePdfName(const QString& dir, const QString& jobName) {
    const QDir d(dir);
    QString candidate = d.filePath(jobName + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = d.filePath(jobName + QStringLiteral(" (%1).pdf").arg(n));
    return candidate;
}

}  // namespace brenko
