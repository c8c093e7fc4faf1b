// Shared set-up of the libFuzzer targets: Qt on its offscreen platform, as
// the runtime runs unattended, and one runtime on a private drive C: with
// unattended dialogs that answer with their default button.
#pragma once
#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "core/Runtime.h"

namespace brenko::fuzz {

inline QString TextOf(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QTemporaryDir& FuzzDir() {
    static QTemporaryDir dir;
    return dir;
}

// The application lives for the whole process; readers of placeholders ask
// it for screens, the clipboard and the like. It is never destroyed: at exit
// Qt's own statics (input devices among them) may already be gone.
inline void EnsureApplication() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// A fresh runtime per input: nothing one input leaves behind changes how the
// next one runs, so a crash reproduces from its input alone.
inline std::unique_ptr<Runtime> MakeRuntime() {
    EnsureApplication();
    auto rt = std::make_unique<Runtime>();
    rt->services.paths = PathLayer(FuzzDir().filePath(QStringLiteral("prefix")));
    rt->services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
    rt->options.batch = true;
    return rt;
}

// After an input. No event loop runs between inputs, so what Qt keeps for
// later would pile up from input to input: the objects deleted later, and
// the window system's expose and activation events of the windows the
// input showed and closed (half a kilobyte an input).
inline void EndInput() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace brenko::fuzz
