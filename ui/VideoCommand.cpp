// Command 2: a video in a view window, on the media device "AVIFile".
// The device is called directly with the file name; no command text is
// built from a path.
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <cmath>

#include "core/Commands.h"
#include "core/ErrorReport.h"
#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "core/Variables.h"
#include "media/Multimedia.h"
#include "ui/Element.h"
#include "ui/UiState.h"
#include "ui/ViewWindow.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

// Where the video shows inside the view window: the decoder's last
// picture scaled to the area the device was put at, dark before the first
// one and where nothing decodes. A widget of our own rather than a video
// widget of the multimedia library, so that it paints under every
// platform (a shot of an offscreen window shows the picture too) and the
// runtime does not link that library.
class VideoArea : public QWidget {
public:
    using QWidget::QWidget;
    void setFrame(const QImage& frame) {
        frame_ = frame;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (frame_.isNull()) p.fillRect(rect(), Qt::black);
        else p.drawImage(rect(), frame_);
    }

private:
    QImage frame_;
};

// The decoder's pictures reach the area as long as it exists (the view
// window may be closed while the video plays).
struct FrameTarget {
    QPointer<VideoArea> area;
    static void take(void* context, const QImage& frame) {
        if (VideoArea* a = static_cast<FrameTarget*>(context)->area) a->setFrame(frame);
    }
};

bool failed(Runtime& rt, int code) {
    if (code == kMediaOk) return false;
    rt.dialogs().message(MessageRequest{MediaErrorText(code), QStringLiteral("Multimedia-Fehler"), Icon::Error,
                                        Buttons::Ok});
    return true;
}

double round1(double v) { return std::round(v * 10) / 10; }

// Seconds as milliseconds within the device's length.
int64_t msWithin(double seconds, int64_t length) {
    if (!std::isfinite(seconds) || seconds < 0) return 0;
    return std::min<int64_t>(int64_t(std::min(seconds, 1e9) * 1000), length);
}

// 2: FILE|options
int cmdVideo(Runtime& rt, const QString& argIn) {
    QString file = argIn;
    const QString options = SplitLineO(file);
    file = TrimBlanks(file);
    UiState& ui = Ui(rt);
    for (const auto& [letter, value] : Options(options))
        if (letter == u'7') ui.lookup(value, false);
    ViewWindow& win = ui.current();
    const ScreenMetrics& screen = rt.services.screen;
    const double insideW = screen.pxToMm(win.client->width()), insideH = screen.pxToMm(win.client->height());
    MediaDevices& devices = Devices(rt);

    double x = 0, y = 0, w = 0, h = 0;
    bool fit = false, centre = false, repeat = false, mute = false, full = false, noWait = false;
    double from = -1, to = -1;   // seconds; negative: not given
    for (const auto& [letter, value] : Options(options)) {
        switch (letter.toUpper().unicode()) {
        case 'X': x = ElementNumber(rt, value); if (x < 0) x += insideW; break;
        case 'Y': y = ElementNumber(rt, value); if (y < 0) y += insideH; break;
        case 'B': w = ElementNumber(rt, value); if (w < 0) w += insideW; break;
        case 'H': h = ElementNumber(rt, value); if (h < 0) h += insideH; break;
        case 'A': fit = true; break;
        case 'Z': centre = true; break;
        case 'F': from = std::max(0.0, ElementNumber(rt, value)); break;
        case 'T': {
            const double t = ElementNumber(rt, value);
            to = t < 0 ? -1 : t;
            break;
        }
        case 'E': repeat = true; break;
        case 'S': mute = true; break;
        case 'M': full = true; break;
        case 'I': noWait = true; break;
        case 'R':
            if (MediaDevice* d = devices.video()) d->resume();
            break;
        case 'P':
            if (MediaDevice* d = devices.video()) d->pause();
            return 0;
        case 'O': CloseVideo(rt); return 0;
        default: break;
        }
    }

    MediaDevice* d = devices.video();
    if (file.isEmpty()) {
        if (!d) {
            ReportError(rt, QStringLiteral("Keine Video-Datei angegeben!"), QStringLiteral("Fehler"), false, true);
            return 0;
        }
    } else {
        const QString located = LocateFile(rt, file);
        const QString native = located.isEmpty() ? QString() : rt.paths().toNative(located);
        if (native.isEmpty() || located.endsWith(u'\\') || !QFileInfo::exists(native) || QFileInfo(native).isDir()) {
            ReportError(rt, QStringLiteral("Video-Datei nicht gefunden:\r\n") + file, QStringLiteral("Fehler"), false,
                        true);
            return 0;
        }
        CloseVideo(rt);
        const MediaType type = MediaTypeOf(native);
        if (failed(rt, devices.open(QStringLiteral("AVIFile"), native,
                                    type == MediaType::Other || type == MediaType::Wave ? MediaType::AviVideo : type, &d)))
            return 0;
        if (d->audio()) d->setVolume(1000);
        rt.dialogs().notify(QStringLiteral("video"), located);
    }
    d->setAudio(!mute);

    const double natW = screen.pxToMm(d->natural.width()), natH = screen.pxToMm(d->natural.height());
    SetVarRaw(rt, QStringLiteral("Video.Breite"), NumberToText(round1(natW)));
    SetVarRaw(rt, QStringLiteral("Video.Höhe"), NumberToText(round1(natH)));
    const double reqW = w, reqH = h;
    // A file without a picture (sound only) has no proportions to keep.
    if (fit && (w != 0 || h != 0) && natW > 0 && natH > 0) {
        const double q = natW / natH;
        if (w != 0) {
            if (h == 0 || w < h * q) h = w / q;
            else w = h * q;
        } else {
            w = h * q;
        }
    }
    if (centre) {
        const double availW = reqW != 0 ? reqW : insideW - x, availH = reqH != 0 ? reqH : insideH - y;
        const double finalW = w != 0 ? w : natW, finalH = h != 0 ? h : natH;
        x += (availW - finalW) / 2;
        y += (availH - finalH) / 2;
    }
    if (x != 0 || y != 0 || w != 0 || h != 0) {
        d->window = QRect(int(std::lround(screen.mmToPx(x))), int(std::lround(screen.mmToPx(y))),
                          int(std::lround(screen.mmToPx(w))), int(std::lround(screen.mmToPx(h))));
    } else if (d->window.isNull()) {
        d->window = QRect(QPoint(0, 0), d->natural);
    }
    d->breakKey = 27;

    // The picture's place in the window (full screen: the whole client area).
    // The device keeps the area as a QWidget (the dump reads it so).
    auto* area = static_cast<VideoArea*>(static_cast<QWidget*>(d->view.get()));
    if (!area) {
        area = new VideoArea(win.client);
        auto target = std::make_shared<FrameTarget>();
        target->area = area;
        d->view = std::shared_ptr<void>(static_cast<QWidget*>(area), [target](void*) { delete target->area.data(); });
        d->setFrameSink(&FrameTarget::take, target.get());
    }
    area->setGeometry(full ? win.client->rect() : d->window);
    area->show();
    area->raise();

    const int64_t len = d->length();
    std::optional<int64_t> fromMs, toMs;
    if (from >= 0) fromMs = msWithin(from, len);
    if (to >= 0) toMs = std::max(msWithin(to, len), fromMs.value_or(0));
    if (failed(rt, d->play(fromMs, toMs, repeat))) return 0;
    if (noWait) {
        win.update();
        return 0;
    }
    devices.waitForEnd(*d);
    CloseVideo(rt);
    return 0;
}

}  // namespace

void registerVideoCommand(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Video, cmdVideo, ArgPrep::Substitute},
    };
    rt.commands.add(kRows);
}

}  // namespace brenko
