// libFuzzer target: the system names, read and assigned. Each line of the
// input is one operation on the same runtime:
//   NAME=VALUE   an assignment (SetVar, so the special-assignment table first)
//   anything     the content of a placeholder, resolved as substitution does
// The platform is a stand-in wherever an operation would reach beyond the
// process: a clock whose setter only records, a desktop of its own, an empty
// joystick folder, private XDG, runtime and temporary folders, and drives
// C: and Z: inside the fuzzer's folder. A few lines of script give the
// object properties a routine. Use with tools/fuzz/specialnames.dict.
#include <QDir>
#include <QFile>
#include <sys/stat.h>

#include "core/ObjectProperty.h"
#include "tests/support/FakePlatform.h"
#include "tools/fuzz/FuzzSupport.h"
#include "values/Limits.h"
#include "core/Substitution.h"
#include "core/Variables.h"

using namespace brenko;

namespace {

QString folder(const char* name) {
    const QString path = fuzz::FuzzDir().filePath(QString::fromLatin1(name));
    QDir().mkpath(path);
    return path;
}

void privateEnvironment() {
    static const bool done = [] {
        for (const auto& [var, dir] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                       std::pair{"XDG_CONFIG_DIRS", "sysconfig"}, std::pair{"XDG_DATA_DIRS", "sysdata"},
                                       std::pair{"XDG_RUNTIME_DIR", "run"}, std::pair{"TEMP", "temp"},
                                       std::pair{"HOME", "home"}})
            qputenv(var, QFile::encodeName(folder(dir)));
        ::chmod(QFile::encodeName(folder("run")).constData(), 0700);
        return true;
    }();
    (void)done;
}

// Lines a script would have: a property routine that reads and writes.
void addLine(Runtime& rt, int id, const char* arg) {
    ScriptLine l;
    l.id = id;
    l.arg = QString::fromUtf8(arg);
    rt.lines.append(l);
}

void noAction(Runtime&, const AssignCall&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = fuzz::TextOf(data, size);
    // Some files of the system are endless or huge when read (/proc/kcore);
    // they are no concern of the names.
    for (const char* off : {"PROC", "SYS", "DEV"})
        if (input.contains(QLatin1String(off), Qt::CaseInsensitive)) return 0;
    privateEnvironment();
    // The fuzzer reads its corpus relative to its own folder: ours is set
    // for the input only.
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder("cwd"));
    auto rt = fuzz::MakeRuntime();
    rt->paths().mapDrive(u'Z', folder("z"));
    rt->services.clock = std::make_unique<test::FixedClock>(QDateTime(QDate(2024, 12, 13), QTime(14, 5, 9)));
    rt->services.joysticks = std::make_unique<Joysticks>(folder("input"));
    rt->services.runtimeDir = QStringLiteral("C:\\");
    // Files are copied and deleted by the shell commands' rows: not here.
    rt->names.addSetter(QStringLiteral("SHELLCOPY"), noAction);
    rt->names.addSetter(QStringLiteral("SHELLDELETE"), noAction);
    rt->run.runtimeActive = true;
    rt->errorSettings.messages = false;
    addLine(*rt, 19, "OBJEKT(K)_N_Lesen");
    addLine(*rt, 22, "K.N.WERT=[K.N.PARAMETERANZAHL][K.N]");
    addLine(*rt, 45, "");
    addLine(*rt, 19, "OBJEKT(K)_N_Schreiben");
    addLine(*rt, 22, "K.N=[K.N.WERT]");
    addLine(*rt, 45, "");
    rt->run.objectProperties = true;

    try {
        for (const QString& line : input.split(u'\n')) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0) SetVar(*rt, line.left(eq), line.mid(eq + 1));
            else ResolvePlaceholder(*rt, line, false);
            rt->error.clear();
        }
    } catch (const TextTooLong&) {
    }
    for (const VarRow& row : rt->vars.rows())
        if (row.value.size() > kMaxTextChars) __builtin_trap();
    // What the program end would release (temporary files among it).
    for (auto& [step, cleanup] : rt->cleanups) cleanup();
    QDir::setCurrent(before);
    return 0;
}
