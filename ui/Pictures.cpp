#include "ui/Pictures.h"

#include <QApplication>
#include <QPainter>
#include <QFileInfo>
#include <cmath>

#include "core/ErrorReport.h"
#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "media/Cards.h"
#include "media/ProgramIcon.h"
#include "platform/Text.h"
#include "ui/Element.h"
#include "ui/ElementProperties.h"
#include "ui/UiState.h"
#include "ui/ViewWindow.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "core/SpecialNames.h"

namespace brenko {

namespace {

// What a window shows: its drawing over the background, the client's size.
QImage windowImage(ViewWindow& w) {
    QImage img(w.client->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(w.client->background);
    QPainter p(&img);
    if (!w.client->canvas.isNull()) p.drawImage(0, 0, w.client->canvas);
    else if (!w.client->picture.isNull()) p.drawImage(0, 0, w.client->picture);
    return img;
}

QImage elementImage(Runtime& rt, ViewWindow& w, const QString& name) {
    Element* e = Ui(rt).resolve(w, name, ElementUse::PictureSource);
    return e ? e->elementPicture() : QImage();
}

QImage clipboardImage(Runtime& rt) {
    QImage img;
    return rt.services.desktop->clipboardImage(img) ? img : QImage();
}

// The whole screen; where the window system lets nobody read it (offscreen)
// our own windows on black, where they stand.
QImage desktopImage(Runtime& rt) {
    if (QImage grabbed; rt.services.desktop->grabScreen(grabbed)) return grabbed;
    const ScreenMetrics& s = rt.services.screen;
    QImage img(QSize(s.widthPx, s.heightPx), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) p.drawPixmap(top->geometry().topLeft(), top->grab());
    return img;
}

// Transparent pixels take the background colour, as the picture is drawn
// onto the temporary picture.
QImage onBackground(const QImage& picture, const QColor& background) {
    if (picture.isNull() || !picture.hasAlphaChannel()) return picture;
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(background.isValid() ? background : QColor(Qt::white));
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    return out;
}

bool startsWithCi(const QString& text, QStringView prefix) { return text.startsWith(prefix, Qt::CaseInsensitive); }

// A playing card: the number between "%KARTE" and the last "%" is an
// expression.
QImage cardImage(Runtime& rt, const QString& source) {
    const double n = Rechne(rt, source.mid(6, source.size() - 7));
    if (!std::isfinite(n)) return QImage();
    const std::optional<CardRequest> card = CardForNumber(int(std::clamp(std::nearbyint(n), -1e6, 1e6)));
    if (!card) return QImage();
    return DrawCard(card->index, card->mode);
}

// The first icon of a program or file, 32 x 32.
QImage programIcon(Runtime& rt, const QString& source) {
    const QString file = TrimBlanks(source.mid(9, source.size() - 10));
    if (file.isEmpty()) return QImage();
    const QString found = LocateFile(rt, file);
    const QString native = found.isEmpty() ? QString() : rt.paths().toNative(found);
    if (native.isEmpty() || !QFileInfo(native).exists()) return QImage();
    return LoadProgramIcon(native);
}

Picture fileOrElement(Runtime& rt, ViewWindow& current, const QString& source) {
    QString name = source;
    if (name.size() >= 2 && name.startsWith(u'%') && name.endsWith(u'%')) name = name.mid(1, name.size() - 2);
    Picture p;
    p.image = elementImage(rt, current, name);
    if (!p.image.isNull()) return p;
    const QString found = LocateFile(rt, TrimBlanks(name));
    if (found.isEmpty() || !FileExists(rt, found, 22)) return p;
    const QString native = rt.paths().toNative(found);
    return native.isEmpty() ? p : ReadPictureFile(native);
}

}  // namespace

Picture LoadPicture(Runtime& rt, const QString& source, const QColor& background) {
    Picture picture;
    if (source.isEmpty()) return picture;
    UiState& ui = Ui(rt);
    const QString key = upper(source);
    if (key == u"%ANZEIGE%") {
        picture.image = windowImage(ui.current());
    } else if (key.startsWith(u"%ANZEIGE(") && key.endsWith(u'%')) {
        const qsizetype close = source.indexOf(u')', 9);
        if (close < 0) return picture;
        ViewWindow* w = ui.find(source.mid(9, close - 9));
        if (!w) return picture;
        const QString rest = source.mid(close + 1);
        if (startsWithCi(rest, u".ELEMENT(") && rest.endsWith(u'%')) {
            const qsizetype end = rest.indexOf(u')', 9);
            picture.image = elementImage(rt, *w, rest.mid(9, end < 0 ? -1 : end - 9));
        } else {
            picture.image = windowImage(*w);
        }
    } else if (key == u"%ICON%") {
        picture.image = QApplication::windowIcon().pixmap(32, 32).toImage();
    } else if (key == u"%CLIP%") {
        picture.image = clipboardImage(rt);
    } else if (key == u"%DESKTOP%") {
        picture.image = desktopImage(rt);
    } else if (key.startsWith(u"%KARTE") && key.endsWith(u'%') && key.size() > 6) {
        picture.image = cardImage(rt, source);
    } else if (key.startsWith(u"%PROGRAMM") && key.endsWith(u'%') && key.size() > 9) {
        picture.image = programIcon(rt, source);
    } else {
        picture = fileOrElement(rt, ui.current(), source);
    }
    picture.image = onBackground(picture.image, background);
    return picture;
}

QImage LoadPictureSource(Runtime& rt, const QString& source, const QColor& background) {
    return LoadPicture(rt, source, background).image;
}

namespace {

// BILDSPEICHERN SOURCE=TARGET: the picture as a bitmap file, or on the
// clipboard for "%CLIP%". The file is written beside its target and renamed
// at the end, so a failed save leaves the old file (or none) in place.
void assignSavePicture(Runtime& rt, const AssignCall& c, const QString& value) {
    const Picture picture = LoadPicture(rt, c.arg, QColor());
    if (picture.isNull()) return;
    const QString target = TrimBlanks(value);
    if (upper(target) == u"%CLIP%") {
        rt.services.desktop->setClipboardImage(picture.image);
        return;
    }
    const QString native = target.isEmpty() ? QString() : rt.paths().toNative(target);
    if (native.isEmpty() || !SavePicture(picture, native)) {
        // A failed save would otherwise pass unnoticed: report it as the
        // standard report does, with the target as its text.
        SetError(rt, 75);
        ReportError(rt, target, QStringLiteral("Fehler"));
    }
}

}  // namespace

void registerPictureNames(Runtime& rt) { rt.names.addSetter(QStringLiteral("BILDSPEICHERN"), assignSavePicture); }

}  // namespace brenko
