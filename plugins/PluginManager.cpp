/*
 * Finds, checks, loads and dispatches command plugins. AddPlugins walks the registry slots,
 * following each slot's program id to its class id and then to its library path. CheckPluginFile
 * reads the ELF header to turn away Windows files, other machines, non-shared and cut files before
 * dlopen runs. loadLibrary asks the library's entry point for a C function table, which
 * NativePlugin wraps so that each call runs inside a HostServices::Call arena and a catch.
 * Plugins, and the built-in agent added last, are kept by command number with the first one
 * keeping it. Failures are kept per slot for warnMissing. InstallPlugin copies a carried plugin
 * file into place and writes its three registry keys.
 */
#include "plugins/PluginManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/ErrorReport.h"
#include "core/ProgramEnd.h"
#include "core/Runtime.h"
#include "platform/DateTime.h"
#include "platform/ErrorText.h"
#include "platform/FileWrite.h"
#include "platform/InputFile.h"
#include "platform/Text.h"
#include "plugins/CmdAgent.h"
#include "plugins/HostServices.h"
#include "system/Registry.h"
#include "system/RegistryStore.h"
#include "ui/HostedControls.h"
#include "ui/UiState.h"
#include "ui/ViewWindow.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "platform/Application.h"

namespace brenko {

namespace {

// The registry slots AddPlugins reads, 57 through 99 inclusive.
constexpr int kFirstSlot = 57;
constexpr int kLastSlot = 99;
// A plugin file carried by a script may be large, but not without bound.
constexpr qint64 kPluginFileBound = 256ll << 20;

// For example, slot 57 reads "qVPI57.qVPICtrl" for the program id and "qVPI57.qVPICtrl\ClsID" for
// the class id, both under the classes root.
QString progIdKey(int n) { return QStringLiteral("qVPI%1.qVPICtrl").arg(n); }
QString clsIdKey(int n) { return progIdKey(n) + QStringLiteral("\\ClsID"); }
// The library path is the default value of this key under the local machine root.
QString serverKey(const QString& clsId) {
    return QStringLiteral("SOFTWARE\\Classes\\CLSID\\") + clsId + QStringLiteral("\\InprocServer32");
}

QString windowsReason(const QString& file) {
    return file + QStringLiteral(" ist ein Windows-PlugIn und kann unter Linux nicht geladen werden.");
}
QString notLoadable(const QString& file, const QString& why) {
    return file + QStringLiteral(" kann nicht als PlugIn geladen werden: ") + why;
}
// The reason given when a slot is empty or its keys lead nowhere. missingReason also falls back to
// it.
const QString kNoPlugin = QStringLiteral("Für diese Befehlsnummer ist kein PlugIn installiert.");

// The ELF identity of the runtime itself: class, byte order and machine.
struct ElfIdentity {
    // ok is set by readElfIdentity and ownIdentity once the fields are filled.
    unsigned char elfClass = 0, data = 0;
    uint16_t machine = 0;
    bool ok = false;
};

// Needs at least EI_NIDENT + 4 bytes, so bytes 18 and 19 exist. The byte order in EI_DATA decides
// how the two machine bytes combine: for example, 0x3E 0x00 in a little-endian file gives 62,
// which is EM_X86_64.
bool readElfIdentity(const unsigned char* h, size_t n, ElfIdentity& id) {
    if (n < EI_NIDENT + 4 || h[0] != ELFMAG0 || h[1] != ELFMAG1 || h[2] != ELFMAG2 || h[3] != ELFMAG3) return false;
    id.elfClass = h[EI_CLASS];
    id.data = h[EI_DATA];
    // e_machine follows e_type at offset 18 in both classes.
    id.machine = id.data == ELFDATA2MSB ? uint16_t(h[18] << 8 | h[19]) : uint16_t(h[18] | h[19] << 8);
    id.ok = true;
    return true;
}

// Computed once. A machine of 0 makes CheckPluginFile skip the machine comparison, leaving that
// check to dlopen.
const ElfIdentity& ownIdentity() {
    static const ElfIdentity id = [] {
        ElfIdentity i;
        i.elfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
        i.data = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
        i.machine = EM_X86_64;
#elif defined(__aarch64__)
        i.machine = EM_AARCH64;
#elif defined(__i386__)
        i.machine = EM_386;
#elif defined(__arm__)
        i.machine = EM_ARM;
#elif defined(__riscv)
        i.machine = EM_RISCV;
#elif defined(__powerpc64__)
        i.machine = EM_PPC64;
#else
        i.machine = 0;   // unknown here: the loader decides
#endif
        i.ok = true;
        return i;
    }();
    return id;
}

// e_type sits at offset 16. The caller first checks that the whole header was read.
uint16_t elfType(const unsigned char* h, unsigned char data) {
    return data == ELFDATA2MSB ? uint16_t(h[16] << 8 | h[17]) : uint16_t(h[16] | h[17] << 8);
}

// The program headers and the section header table of a library of this
// machine's byte order lie inside its size, and so do its loaded segments.
template <class Ehdr, class Phdr>
bool coversSegmentsOf(int fd, qint64 size) {
    // The header is read as a plain struct. That is only correct because CheckPluginFile calls
    // this after confirming the file's class and byte order match the running process.
    Ehdr e{};
    if (::pread(fd, &e, sizeof e, 0) != ssize_t(sizeof e)) return false;
    // Compares by subtraction, so offset plus length cannot overflow. For example, size 1000,
    // offset 900 and length 200 fails because 200 > 100.
    const auto within = [size](uint64_t offset, uint64_t length) {
        return offset <= uint64_t(size) && length <= uint64_t(size) - offset;
    };
    // Rejects a header whose entry size differs from the struct, as well as no program headers or
    // more than 4096. That bound caps the vector allocated below.
    if (e.e_phentsize != sizeof(Phdr) || e.e_phnum == 0 || e.e_phnum > 4096) return false;
    if (!within(e.e_phoff, uint64_t(e.e_phnum) * sizeof(Phdr))) return false;
    // A section table is optional, so it is checked only when e_shnum is non-zero.
    if (e.e_shnum && !within(e.e_shoff, uint64_t(e.e_shnum) * e.e_shentsize)) return false;
    std::vector<Phdr> ph(e.e_phnum);
    const ssize_t want = ssize_t(ph.size() * sizeof(Phdr));
    if (::pread(fd, ph.data(), size_t(want), off_t(e.e_phoff)) != want) return false;
    for (const Phdr& p : ph)
        if (p.p_type == PT_LOAD && !within(p.p_offset, p.p_filesz)) return false;
    return true;
}

bool coversSegments(int fd, qint64 size, unsigned char elfClass) {
    return elfClass == ELFCLASS64 ? coversSegmentsOf<Elf64_Ehdr, Elf64_Phdr>(fd, size)
                                  : coversSegmentsOf<Elf32_Ehdr, Elf32_Phdr>(fd, size);
}

// dlerror returns the message once and clears it. loadLibrary clears it before dlopen so the text
// belongs to that call.
QString lastDlError() {
    const char* e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QStringLiteral("unbekannter Fehler");
}

// A plugin behind the C table of brenko_plugin.h. Every call into it runs
// under one catch: nothing the plugin throws reaches the executor.
class NativePlugin final : public IqVPlugin1 {
public:
    // prog_ids is read up to its null entry. cmd_number is asked once here and cached; if it
    // throws, the number is 0 and the failure is reported.
    NativePlugin(Runtime& rt, HostServices& services, const BrenkoPlugin* table, QString file)
        : rt_(rt), services_(services), t_(table), file_(std::move(file)) {
        if (t_->prog_ids)
            for (const char* const* p = t_->prog_ids; *p; ++p) progIds_ << QString::fromUtf8(*p);
        number_ = guarded(u"CmdNumber", [&] { return int(t_->cmd_number(t_->self)); }, 0);
    }
    // Release runs quietly, since this may happen during teardown.
    ~NativePlugin() override {
        if (t_->release) guarded(u"Release", [&] { t_->release(t_->self); return 0; }, 0, true);
    }

    int CmdNumber() override { return number_; }
    // A plugin without init counts as failed Init.
    bool Init() override {
        return t_->init && guarded(u"Init", [&] { return t_->init(t_->self) != 0; }, false);
    }
    void DoStop() override {
        if (t_->do_stop) guarded(u"DoStop", [&] { t_->do_stop(t_->self); return 0; }, 0);
    }
    // The form name is replaced only when the plugin wrote an out text.
    void SetCurrentForm(QString& form) override {
        if (!t_->set_current_form) return;
        guarded(u"SetCurrentForm", [&] {
            const QByteArray in = form.toUtf8();
            BrenkoOut out;
            t_->set_current_form(t_->self, HostServices::text(in), &out);
            if (out.written) form = out.text;
            return 0;
        }, 0);
    }
    // execute is never null here, because loadLibrary refuses tables without it. para is rewritten
    // only when the plugin wrote a text.
    int Execute(QString& para) override {
        return guarded(u"Execute", [&] {
            const QByteArray in = para.toUtf8();
            BrenkoOut out;
            const int r = t_->execute(t_->self, HostServices::text(in), &out);
            if (out.written) para = out.text;
            return r;
        }, 0);
    }
    // Quiet, and an empty text means no answer, so the manager goes on to the next plugin after a
    // failure.
    QString DoSubst(const QString& subst, QString& para, bool noUI) override {
        if (!t_->do_subst) return QString();
        // Failures inside a plugin count as no answer.
        return guarded(u"DoSubst", [&] {
            const QByteArray name = subst.toUtf8(), arg = para.toUtf8();
            BrenkoOut out;
            t_->do_subst(t_->self, HostServices::text(name), HostServices::text(arg), noUI ? 1 : 0, &out);
            return out.text;
        }, QString(), true);
    }
    int SetSpecialVar(const QString& varName, const QString& value) override {
        if (!t_->set_special_var) return 0;
        return guarded(u"SetSpecialVar", [&] {
            const QByteArray n = varName.toUtf8(), v = value.toUtf8();
            return int(t_->set_special_var(t_->self, HostServices::text(n), HostServices::text(v)));
        }, 0);
    }
    // Matched case-insensitively against the ids the table listed. It is false when the table has
    // no create_control, which keeps createControl from calling a null pointer through the
    // manager.
    bool makesControl(const QString& progId) const override {
        return t_->create_control && progIds_.contains(progId, Qt::CaseInsensitive);
    }
    QWidget* createControl(const QString& progId, QWidget* parent) override {
        return guarded(u"CreateControl", [&] {
            const QByteArray id = progId.toUtf8();
            return static_cast<QWidget*>(t_->create_control(t_->self, HostServices::text(id), parent));
        }, static_cast<QWidget*>(nullptr));
    }
    bool answersNames() const override { return t_->do_subst != nullptr; }
    bool takesAssignments() const override { return t_->set_special_var != nullptr; }

private:
    // The Call is opened before f runs and closed after its result is copied out. So texts the
    // plugin received from services it called during f stay valid for the whole call.
    // std::exception texts are reported; other exceptions are reported without text.
    template <class F, class R>
    R guarded(const char16_t* member, F&& f, R fallback, bool quiet = false) {
        HostServices::Call call(services_);
        try {
            return f();
        } catch (const std::exception& e) {
            if (!quiet) report(member, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            if (!quiet) report(member, QString());
        }
        return fallback;
    }
    // Error 440 carries the exception text, or a generic one when there is none. The report names
    // the member that failed.
    void report(const char16_t* member, const QString& what) {
        SetError(rt_, 440, what.isEmpty() ? QStringLiteral("Automatisierungsfehler") : what);
        ReportError(rt_, QStringLiteral("PlugIn-Ereignis ") + QString::fromUtf16(member), QStringLiteral("Fehler"), false,
                    false);
    }

    Runtime& rt_;
    HostServices& services_;
    const BrenkoPlugin* t_;
    QString file_;
    QStringList progIds_;
    int number_ = 0;
};

// Days since 30 December 1899 of a file's modification time, rounded.
std::optional<int> fileDay(const QString& native) {
    struct stat st {};
    if (::stat(QFile::encodeName(native).constData(), &st) != 0) return std::nullopt;
    const QDateTime t = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
    return int(std::lround(SerialFromDateTime(t)));
}

// Sets the file's modification time to the start of that day (local time);
// the system date is never touched.
bool setFileDay(const QString& native, int day) {
    const QDate date = QDate(1899, 12, 30).addDays(day);
    const QDateTime at(date, QTime(0, 0));
    struct timespec times[2];
    times[0].tv_sec = at.toSecsSinceEpoch();
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(native).constData(), times, 0) == 0;
}

// Copies source over target through the bounded reader; errno on failure.
bool copyPluginFile(const QString& source, const QString& target, int& err) {
    InputOptions opt;
    opt.maxBytes = kPluginFileBound;
    const InputData in = ReadInputFile(source, opt);
    if (!in.ok()) {
        err = in.sysErr ? in.sysErr : EIO;
        return false;
    }
    const QByteArray t = QFile::encodeName(target);
    if (!IsReplaceableTarget(t, err)) return false;
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QByteArray tmp = t + ".part";
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0755);
    if (fd < 0) {
        err = errno;
        return false;
    }
    const bool ok = WriteAll(fd, in.bytes.constData(), in.bytes.size());
    // errno is taken before close, which could change it. Below, a failed rename replaces it only
    // when the write itself succeeded.
    err = errno;
    ::close(fd);
    if (!ok || ::rename(tmp.constData(), t.constData()) != 0) {
        if (ok) err = errno;
        ::unlink(tmp.constData());
        return false;
    }
    return true;
}

}  // namespace

// Returns an empty string when every check passes; otherwise a text naming the file and the
// reason. The suffix is checked first, so a .dll or .ocx file is never opened.
QString CheckPluginFile(const QString& nativePath) {
    const QString file = QFileInfo(nativePath).fileName();
    const QString suffix = QFileInfo(nativePath).suffix().toLower();
    if (suffix == u"dll" || suffix == u"ocx") return windowsReason(file);
    InputFile f;
    if (!f.open(nativePath)) {
        switch (f.error()) {
        case InputError::Missing: return notLoadable(file, QStringLiteral("die Datei fehlt."));
        case InputError::Directory:
        case InputError::NotRegular: return notLoadable(file, QStringLiteral("keine gewöhnliche Datei."));
        default: return notLoadable(file, classicErrorFromErrno(f.sysErr()).description);
        }
    }
    // 64 bytes holds a whole 64-bit ELF header. A shorter read is caught by the header-size check
    // below.
    unsigned char h[64] = {};
    const ssize_t n = ::pread(f.fd(), h, sizeof h, 0);
    if (n <= 0) return notLoadable(file, QStringLiteral("die Datei ist leer."));
    if (n >= 2 && h[0] == 'M' && h[1] == 'Z') return windowsReason(file);
    ElfIdentity id;
    if (!readElfIdentity(h, size_t(n), id)) return notLoadable(file, QStringLiteral("keine ELF-Bibliothek."));
    const ElfIdentity& own = ownIdentity();
    if (id.elfClass != own.elfClass || id.data != own.data || (own.machine && id.machine != own.machine))
        return notLoadable(file, QStringLiteral("eine Bibliothek für einen anderen Rechnertyp."));
    const size_t headerSize = id.elfClass == ELFCLASS64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (size_t(n) < headerSize) return notLoadable(file, QStringLiteral("die Datei ist abgeschnitten."));
    if (elfType(h, id.data) != ET_DYN) return notLoadable(file, QStringLiteral("keine gemeinsame Bibliothek."));
    // What the loader maps must lie inside the file: a cut library would
    // map pages past its end, and touching them ends the process.
    if (!coversSegments(f.fd(), f.size(), id.elfClass))
        return notLoadable(file, QStringLiteral("die Datei ist abgeschnitten."));
    return QString();
}

// Reads "##PI", three characters of number, a file name and an optional "_" with a day. For
// example, "##PI 57plug.so_45000" gives number 57, file "plug.so" and day 45000. The name ends at
// its first underscore. A day that is not finite, or whose magnitude is 3e6 or more, becomes 0.
bool ParsePluginResource(const QString& resourceName, PluginResource& out) {
    if (resourceName.size() < 8 || !resourceName.startsWith(u"##PI", Qt::CaseInsensitive)) return false;
    bool ok = false;
    out.number = resourceName.mid(4, 3).trimmed().toInt(&ok);
    if (!ok) return false;
    const QString rest = resourceName.mid(7);
    const qsizetype bar = rest.indexOf(u'_');
    out.fileName = bar < 0 ? rest : rest.left(bar);
    out.day = 0;
    if (bar >= 0) {
        const double d = ReadNumber(rest.mid(bar + 1));
        out.day = std::isfinite(d) && std::fabs(d) < 3e6 ? int(std::lround(d)) : 0;
    }
    // A bare name only: a resource may not write outside the system folder.
    const QString& f = out.fileName;
    if (f.isEmpty() || f == u"." || f == u".." || f.contains(u'/') || f.contains(u'\\') || f.contains(u':') ||
        f.contains(QChar(0)))
        return false;
    return true;
}

clPluginManager::clPluginManager(Runtime& rt) : rt(rt), services_(std::make_unique<HostServices>(rt)) {}

// Destroying each NativePlugin calls the plugin's release. dlclose is never called.
clPluginManager::~clPluginManager() {
    // The libraries stay mapped: a widget or a Qt type of theirs may outlive
    // this object until the process ends.
    plugins_.clear();
}

// A plugin refused for a taken number is destroyed on return, which runs its release. The name and
// assignment flags are true once any registered plugin has them.
bool clPluginManager::registerPlugin(std::unique_ptr<IqVPlugin1> plugin) {
    if (!plugin) return false;
    const int n = plugin->CmdNumber();
    if (byNumber_.count(n)) return false;   // two plugins with one number: the first keeps it
    byNumber_[n] = plugin.get();
    answersNames_ = answersNames_ || plugin->answersNames();
    takesAssignments_ = takesAssignments_ || plugin->takesAssignments();
    plugins_.push_back(std::move(plugin));
    return true;
}

// RTLD_NOW makes missing symbols fail here rather than at the first call. RTLD_LOCAL keeps the
// library's symbols from resolving other libraries' references.
std::unique_ptr<IqVPlugin1> clPluginManager::loadLibrary(const QString& nativePath, QString& reason) {
    reason = CheckPluginFile(nativePath);
    if (!reason.isEmpty()) return nullptr;
    const QString file = QFileInfo(nativePath).fileName();
    dlerror();
    void* lib = ::dlopen(QFile::encodeName(nativePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        reason = notLoadable(file, lastDlError());
        return nullptr;
    }
    auto create = reinterpret_cast<BrenkoPluginCreate>(::dlsym(lib, BRENKO_PLUGIN_ENTRY));
    if (!create) {
        reason = notLoadable(file, QStringLiteral("der Einsprungpunkt " BRENKO_PLUGIN_ENTRY " fehlt."));
        ::dlclose(lib);
        return nullptr;
    }
    const BrenkoPlugin* table = nullptr;
    try {
        // The entry gets the host table and the ABI number. An exception from it counts as no
        // table.
        table = create(services_->host(), BRENKO_PLUGIN_ABI);
    } catch (...) {
        table = nullptr;
    }
    // The library stays loaded from here on: its entry has run and may have
    // registered what cannot be undone.
    if (!table) {
        reason = notLoadable(file, QStringLiteral("das PlugIn lieferte keine Funktionstabelle."));
        return nullptr;
    }
    if (table->abi_version != BRENKO_PLUGIN_ABI) {
        reason = notLoadable(file, QStringLiteral("Schnittstellenversion %1 statt %2.")
                                       .arg(table->abi_version)
                                       .arg(BRENKO_PLUGIN_ABI));
        return nullptr;
    }
    // The table must be at least as large as this runtime's struct, and cmd_number and execute are
    // required because NativePlugin calls them without a check.
    if (table->size < sizeof(BrenkoPlugin) || !table->cmd_number || !table->execute) {
        reason = notLoadable(file, QStringLiteral("die Funktionstabelle ist unvollständig."));
        return nullptr;
    }
    return std::make_unique<NativePlugin>(rt, *services_, table, file);
}

// Returns the largest of lastCmd, the numbers of the loaded plugins and the agent's 59, whether or
// not registerPlugin kept them.
int clPluginManager::AddPlugins(int lastCmd) {
    int highest = lastCmd;
    // Without a registry no plugin is registered.
    const bool registered = RegistryMayHoldKeys(rt);
    for (int n = kFirstSlot; registered && n <= kLastSlot; ++n) {
        RegistryStore& store = registryStore(rt);
        const auto progId = store.read(RegRoot::ClassesRoot, progIdKey(n), QString());
        // An empty slot records no failure, so missingReason falls back to kNoPlugin for it.
        if (!progId || progId->text.isEmpty()) continue;
        const auto clsId = store.read(RegRoot::ClassesRoot, clsIdKey(n), QString());
        const auto server = clsId && !clsId->text.isEmpty()
                                ? store.read(RegRoot::LocalMachine, serverKey(clsId->text), QString())
                                : std::nullopt;
        // A program id without a class id or library path is recorded as a failure for this slot
        // number.
        if (!server || server->text.isEmpty()) {
            failures_[n] = kNoPlugin;
            continue;
        }
        QString path = server->text;
        StripQuotes(path);
        QString reason;
        EnsureApplication();   // a plugin may show windows from the start
        std::unique_ptr<IqVPlugin1> p = loadLibrary(rt.paths().toNative(path), reason);
        if (!p) {
            failures_[n] = reason;
            continue;
        }
        // The item of the service form's container that stands for it.
        ServiceFormControls(rt).AddToForm(nullptr, QString(), QStringLiteral("PI%1").arg(n), false);
        // A plugin may report a number other than its slot n. Failures, though, are kept under the
        // slot number.
        highest = std::max(highest, p->CmdNumber());
        registerPlugin(std::move(p));
    }
    // Registered after every loaded plugin, so a library that reports 59 keeps that number and the
    // agent is dropped.
    auto agent = std::make_unique<clCmdAgent>(rt, std::make_unique<NoAgentBackend>());
    highest = std::max(highest, agent->CmdNumber());
    registerPlugin(std::move(agent));
    return highest;
}

IqVPlugin1* clPluginManager::GetPlugin(int commandId) const {
    auto it = byNumber_.find(commandId);
    return it == byNumber_.end() ? nullptr : it->second;
}

// Offers the current form name first. If the plugin changes it to a non-blank name, that window is
// looked up before Execute runs. Returns 0 when no plugin holds the number.
int clPluginManager::Execute(int commandId, QString& para) {
    IqVPlugin1* p = GetPlugin(commandId);
    if (!p) return 0;
    UiState& ui = Ui(rt);
    QString form = ui.currentOrNull() ? ui.currentOrNull()->name : QString();
    const QString before = form;
    p->SetCurrentForm(form);
    if (form != before && !TrimBlanks(form).isEmpty()) ui.lookup(TrimBlanks(form), false);
    return p->Execute(para);
}

// The Init results are not used; a plugin that fails Init stays registered.
void clPluginManager::InitAll() {
    for (size_t i = 0; i < plugins_.size(); ++i) plugins_[i]->Init();
}

void clPluginManager::StopAll() {
    for (size_t i = 0; i < plugins_.size(); ++i) plugins_[i]->DoStop();
}

void clPluginManager::SetCurrForm() {
    UiState& ui = Ui(rt);
    for (size_t i = 0; i < plugins_.size(); ++i) {
        // Read again for each plugin, because the previous plugin's answer may have changed the
        // current window.
        QString form = ui.currentOrNull() ? ui.currentOrNull()->name : QString();
        const QString before = form;
        plugins_[i]->SetCurrentForm(form);
        if (form != before && !TrimBlanks(form).isEmpty()) ui.lookup(TrimBlanks(form), false);
    }
}

int clPluginManager::SetSpecialVar(const QString& varName, const QString& value) {
    for (size_t i = 0; i < plugins_.size(); ++i)
        if (int r = plugins_[i]->SetSpecialVar(varName, value)) return r;
    return 0;
}

QString clPluginManager::DoSubst(const QString& subst, QString& para, bool noUI) {
    for (size_t i = 0; i < plugins_.size(); ++i) {
        QString v = plugins_[i]->DoSubst(subst, para, noUI);
        // The first non-empty text wins, in registration order.
        if (!v.isEmpty()) return v;
    }
    return QString();
}

QWidget* clPluginManager::createControl(const QString& progId, QWidget* parent) {
    for (size_t i = 0; i < plugins_.size(); ++i)
        if (plugins_[i]->makesControl(progId)) return plugins_[i]->createControl(progId, parent);
    return nullptr;
}

QString clPluginManager::missingReason(int commandId) const {
    auto it = failures_.find(commandId);
    return it == failures_.end() ? kNoPlugin : it->second;
}

// Warns at most once per command number. The number is marked even when messages are off, so that
// command stays silent for the rest of the run.
void clPluginManager::warnMissing(int commandId) {
    if (warned_.contains(commandId)) return;
    warned_.insert(commandId);
    if (!rt.errorSettings.messages) return;
    rt.dialogs().message(MessageRequest{QStringLiteral("Befehlsnummer %1:\r\n").arg(commandId) + missingReason(commandId),
                                        QStringLiteral("PlugIn"), Icon::Warning, Buttons::Ok});
}

// The target is the registered library when it is a file; otherwise it is the system folder plus
// the file name. An existing target is replaced only when day is non-zero and the file's own day
// is older. For example, a file at day 45000 is replaced by day 45001 but not by 45000. A day that
// cannot be read counts as not older.
bool clPluginManager::InstallPlugin(const QString& nativePath, int day, int n) {
    const QString fileName = QFileInfo(nativePath).fileName();
    RegistryStore& store = registryStore(rt);
    QString clsId;
    if (auto v = store.read(RegRoot::ClassesRoot, clsIdKey(n), QString())) clsId = v->text;
    QString registered;
    if (!clsId.isEmpty())
        if (auto v = store.read(RegRoot::LocalMachine, serverKey(clsId), QString())) registered = v->text;
    QString target;
    if (!registered.isEmpty() && QFileInfo(rt.paths().toNative(registered)).isFile()) {
        const auto have = fileDay(rt.paths().toNative(registered));
        if (day == 0 || !have || *have >= day) return false;
        target = rt.paths().toNative(registered);
    } else {
        target = rt.paths().toNative(rt.paths().systemDir() + fileName);
        if (QFileInfo::exists(target)) {
            const auto have = fileDay(target);
            if (day == 0 || !have || *have >= day) return false;
        }
    }
    for (;;) {
        int err = 0;
        bool ok = copyPluginFile(nativePath, target, err);
        if (ok && day != 0 && !setFileDay(target, day)) {
            ok = false;
            err = errno;
        }
        if (ok) {
            // A new class id is used only when the slot has none; it holds n padded to four
            // digits, for example 0057 for slot 57.
            if (clsId.isEmpty()) clsId = QStringLiteral("{B7E0%1-0000-4000-8000-000000000000}").arg(n, 4, 10, QChar('0'));
            const QString windowsPath = rt.paths().toWindows(target);
            // The three keys are written in order, and the first one to fail stops the rest. The
            // library path is stored in Windows form.
            ok = store.write(RegRoot::ClassesRoot, progIdKey(n), QString(),
                             RegValue::string(QStringLiteral("Brenko.Plugin%1").arg(n))) &&
                 store.write(RegRoot::ClassesRoot, clsIdKey(n), QString(), RegValue::string(clsId)) &&
                 store.write(RegRoot::LocalMachine, serverKey(clsId), QString(), RegValue::string(windowsPath));
            if (ok) return true;
        }
        // An errno text when the copy or the time setting failed; otherwise, with err at 0, the
        // registry store's own error text.
        const QString why = ok ? QString() : (err ? classicErrorFromErrno(err).description : store.errorText());
        const int answer = rt.dialogs().message(MessageRequest{
            QStringLiteral("Das PlugIn\r\n") + fileName +
                QStringLiteral("\r\nkonnte nicht installiert werden.\r\nMöglicherweise wird sie verwendet oder Sie "
                               "haben keine Administratorrechte.\r\n") +
                why,
            QStringLiteral("Fehler"), Icon::Warning, Buttons::AbortRetryIgnore});
        // Retry repeats the copy and the registry writes. Abort ends the program as a user abort.
        // Any other answer gives false.
        if (answer == kRetry) continue;
        if (answer == kAbort) {
            rt.run.endReason = kEndUserAbort;
            EndProgram(rt, 1);
        }
        return false;
    }
}

// Checks a registry file without loading anything or touching the running registry. The library
// path is resolved against the registry file's own folder.
QString RegisteredPluginProblem(const QString& registryFile, int commandId) {
    if (!QFileInfo(registryFile).isFile()) return kNoPlugin;
    RegistryStore store(registryFile);
    // A plugin may report another number than its slot: any slot's library
    // that loads would have to be asked, which a check does not do. The
    // slot of the same number decides.
    const auto progId = store.read(RegRoot::ClassesRoot, progIdKey(commandId), QString());
    if (!progId || progId->text.isEmpty()) return kNoPlugin;
    const auto clsId = store.read(RegRoot::ClassesRoot, clsIdKey(commandId), QString());
    const auto server =
        clsId && !clsId->text.isEmpty() ? store.read(RegRoot::LocalMachine, serverKey(clsId->text), QString()) : std::nullopt;
    if (!server || server->text.isEmpty()) return kNoPlugin;
    QString path = server->text;
    StripQuotes(path);
    PathLayer paths(QFileInfo(registryFile).absolutePath());
    return CheckPluginFile(paths.toNative(path));
}

}  // namespace brenko
