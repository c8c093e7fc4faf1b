// A runtime with every subsystem and unattended dialogs, for benchmarks of
// windows and elements.
#pragma once
#include <QTemporaryDir>
#include <memory>

#include "core/Runtime.h"
#include "startup/Startup.h"

namespace brenko {

struct ViewFixture {
    QTemporaryDir dir;
    std::unique_ptr<Runtime> rt;
    ViewFixture() {
        rt = std::make_unique<Runtime>();
        InstallSubsystems(*rt);
        rt->services.paths = PathLayer(dir.filePath(QStringLiteral("prefix")));
        rt->services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
        rt->run.runtimeActive = true;
    }
    int view(const QString& arg) { return rt->commands.handler(39)(*rt, arg); }
};

}  // namespace brenko
