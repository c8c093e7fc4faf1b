// Plugins: the command ids from 57 on, the names the runtime does not know
// itself, and controls for view windows, all from shared libraries
// registered in the registry (plugins/brenko_plugin.h), plus the one plugin
// built in, the agent (command 59).
//
// Registry conventions (classes root unless named):
//   "qVPI" + n + ".qVPICtrl"            default: the plugin's ProgID (n 57..99)
//   "qVPI" + n + ".qVPICtrl\ClsID"      default: its class identifier
//   HKLM "SOFTWARE\Classes\CLSID\" + id + "\InprocServer32"
//                                        default: the library's path
// A registered file that is no ELF object of this machine (a Windows .dll
// or .ocx, another architecture), that lacks the entry point, or whose
// entry answers with no table or another ABI version is not loaded; the
// reason is kept for the warning a line of that id shows.
#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "plugins/brenko_plugin.h"

namespace brenko {

struct Runtime;

// The runtime's view of a plugin: the members of the plugin interface it
// calls.
class IqVPlugin1 {
public:
    virtual ~IqVPlugin1() = default;
    virtual int CmdNumber() = 0;
    virtual bool Init() = 0;
    virtual void DoStop() = 0;
    // form in: the current view window's name; out: the one to make current.
    virtual void SetCurrentForm(QString& form) = 0;
    virtual int Execute(QString& para) = 0;
    // Empty when the plugin does not know the name.
    virtual QString DoSubst(const QString& subst, QString& para, bool noUI) = 0;
    virtual int SetSpecialVar(const QString& varName, const QString& value) = 0;
    // Hosted controls the plugin makes.
    virtual bool makesControl(const QString&) const { return false; }
    virtual QWidget* createControl(const QString&, QWidget*) { return nullptr; }
    // Whether the plugin answers names and assignments at all.
    virtual bool answersNames() const { return true; }
    virtual bool takesAssignments() const { return true; }
};

class HostServices;

class clPluginManager {
public:
    explicit clPluginManager(Runtime& rt);
    ~clPluginManager();
    clPluginManager(const clPluginManager&) = delete;
    clPluginManager& operator=(const clPluginManager&) = delete;

    // Loads every registered plugin (57..99), then the agent; returns the
    // highest command number known.
    int AddPlugins(int lastCmd);
    IqVPlugin1* GetPlugin(int commandId) const;
    // The plugin's result, 0 without a plugin.
    int Execute(int commandId, QString& para);
    void InitAll();
    void StopAll();
    void SetCurrForm();
    int SetSpecialVar(const QString& varName, const QString& value);
    QString DoSubst(const QString& subst, QString& para, bool noUI);

    // Installs a plugin file (native path) as plugin n, dated day (0: no
    // date); true when it was copied and registered.
    bool InstallPlugin(const QString& nativePath, int day, int n);

    // Why a line of this id finds no plugin.
    QString missingReason(int commandId) const;
    // A line whose id no plugin has: the warning, once per id.
    void warnMissing(int commandId);

    // Registers a plugin object (its number from CmdNumber); false when the
    // number is taken (the plugin is then dropped).
    bool registerPlugin(std::unique_ptr<IqVPlugin1> plugin);
    // Loads one library; the plugin, or null with the reason.
    std::unique_ptr<IqVPlugin1> loadLibrary(const QString& nativePath, QString& reason);

    // A ProgID one of the plugins makes controls for, made on parent.
    QWidget* createControl(const QString& progId, QWidget* parent);

    Runtime& rt;
    HostServices& services() { return *services_; }
    bool anyAnswersNames() const { return answersNames_; }
    bool anyTakesAssignments() const { return takesAssignments_; }

private:
    // "C" + number: the plugins in registration order, and by number.
    std::vector<std::unique_ptr<IqVPlugin1>> plugins_;
    std::map<int, IqVPlugin1*> byNumber_;
    std::map<int, QString> failures_;   // registry slot -> why it was not loaded
    QSet<int> warned_;
    std::unique_ptr<HostServices> services_;
    bool answersNames_ = false;
    bool takesAssignments_ = false;
};

// The manager of the runtime, or null before start-up made it.
clPluginManager* Plugins(Runtime& rt);

// Start-up: installs the plugins the script carries ("##PI" resources),
// makes the manager and loads the plugins. Once per runtime.
void StartPlugins(Runtime& rt);

// Adds the plugin hooks to a runtime: the executor's hook for ids from 57,
// PLUGININSTALLIERT, the names and assignments plugins answer, the run
// reset and the program end.
void InstallPlugins(Runtime& rt);

// The "##PI" resource name split: plugin number, file name and day. False
// when the name is no plugin resource or its file name is no bare name.
struct PluginResource {
    int number = 0;
    QString fileName;
    int day = 0;
};
bool ParsePluginResource(const QString& resourceName, PluginResource& out);

// Why a file cannot be a plugin of this machine, or empty when it may be
// loaded: checked from its first bytes through the bounded reader.
QString CheckPluginFile(const QString& nativePath);

// For the checker: the reason a command id has no plugin in the registry
// at prefix (empty: a plugin is registered and may be loaded).
QString RegisteredPluginProblem(const QString& registryFile, int commandId);

}  // namespace brenko
