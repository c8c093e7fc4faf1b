// The printer: one page surface over one QPrinter, and the document that
// stays open from the first output to its end.
//
// Every document is rendered into a temporary PDF file that has no name
// until it is complete. On the built-in printer "PDF" the finished file is
// named "<job name>.pdf" in the folder of [Printer] PdfDir= of the settings
// file; on a CUPS destination it is handed to the spooler. A cancelled
// document, or one whose runtime was killed, leaves nothing behind.
//
// What other commands use (drawing on the page, pictures):
//   PrinterPage(rt)          the page to draw on; opens the document (named
//                            after the script's title) on first use and
//                            starts a page that a new page asked for
//   PrinterSurfaceOf(rt)     the same surface for its properties only: font,
//                            colours, text position, size; opens nothing
//   PrinterMarginsMm(rt)     the unprintable offsets left and top (mm)
//   PrintToPrinter(rt, t, n) text at the text position, as the first output
//                            of a document does it
//   NewPrinterPage(rt)       the next output goes on a new page
//   EndPrinterDocument(rt)   ends the document: it is printed (or written)
//   CancelPrinterDocument(rt) drops the document
//   PrinterMmScale           the printer's scale in millimetres for a scope
#pragma once
#include <QPageLayout>
#include <QPointF>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include "media/Surface.h"

namespace brenko {

struct Runtime;

// The name of the built-in printer that writes PDF files.
inline constexpr char16_t kPdfPrinter[] = u"PDF";

// Scale modes the printer reports (twips outside the commands).
enum : int { kScaleTwips = 1, kScalePixels = 3, kScaleMm = 6 };

class PrinterSurface : public Surface {
public:
    explicit PrinterSurface(Runtime& rt);
    ~PrinterSurface() override;

    bool isPrinter() const override { return true; }
    // The printable area in printer pixels.
    QSize sizePx() const override;
    // The page stays open between commands.
    void commandDone() override {}
    // A page is not cleared: the text position goes back to the top left.
    void clear() override;

    bool documentOpen() const { return painter_.isActive(); }
    // Starts the page a new page asked for, opening the document if needed.
    bool ready();
    void newPage();
    // Printed on a CUPS printer, written as a PDF file on the built-in one.
    void endDocument();
    void cancelDocument();

    // The layout of the current printer with its orientation and paper.
    QPageLayout layout() const;
    // The unprintable offsets in printer pixels.
    QPoint offsetsPx() const;
    QPrinter& device() { return printer_; }

    int page = 1;                 // the page being printed
    int scaleMode = kScaleTwips;
    int zoom = 100;
    int paperBin = 7;             // automatic
    // The document's settings while it is open; a change of printer or
    // orientation ends it.
    QString documentPrinter;
    int documentOrientation = 1;

protected:
    bool beginPainter(QPainter& p) override;
    QPaintDevice* metricsDevice() override { return &printer_; }

private:
    // The file the document is rendered into, in dir; false when none can
    // be made there.
    bool openTemporary(const QString& dir);
    void dropTemporary();
    // Gives the finished temporary file its name, or spools it.
    void deliver();
    Runtime& rt_;
    QPrinter printer_{QPrinter::HighResolution};
    QString tempFile_;      // what the printer writes to: the unnamed file through /proc, or a hidden name
    int tempFd_ = -1;       // the unnamed file; the lock of a named one
    QString tempDir_;       // the folder it is in, where it gets its name
    bool tempNamed_ = false;
    QString jobName_;
    bool pagePending_ = false;
};

// The printer state of this runtime, created on first use.
PrinterSurface& PrinterSurfaceOf(Runtime& rt);
Surface& PrinterPage(Runtime& rt);
QPointF PrinterMarginsMm(Runtime& rt);
void PrintToPrinter(Runtime& rt, const QString& text, bool newline);
void NewPrinterPage(Runtime& rt);
void EndPrinterDocument(Runtime& rt);
void CancelPrinterDocument(Runtime& rt);

// Printer resolution in pixels per inch: vector output, so only rounding
// depends on it.
inline constexpr int kPrinterDpi = 600;

class PrinterMmScale {
public:
    explicit PrinterMmScale(Runtime& rt);
    ~PrinterMmScale();
    PrinterMmScale(const PrinterMmScale&) = delete;
    PrinterMmScale& operator=(const PrinterMmScale&) = delete;

private:
    PrinterSurface& s_;
    int saved_;
};

// The installed printers: the built-in "PDF" first, then CUPS's
// destinations (a CUPS queue also named "PDF" stays behind the built-in one).
QStringList InstalledPrinters(Runtime& rt);
// [Printer] Default=, else CUPS's default, else "PDF".
QString StartPrinter(Runtime& rt);
// The folder finished PDF documents go to.
QString PdfFolder(Runtime& rt);
// CUPS's device URI and make and model of a destination; for "PDF" the
// folder and "PDF".
QString PrinterPort(Runtime& rt, const QString& name);
QString PrinterDriver(Runtime& rt, const QString& name);
// The file a finished document takes in dir: "name.pdf", else "name (2).pdf"...
QString UniquePdfName(const QString& dir, const QString& jobName);

// The printer's names of the group "DRUCKER.", read and assigned.
void registerPrinterNames(Runtime& rt);

}  // namespace brenko
