// The plugins' place in a runtime: start-up, the executor's hook for the
// ids from 57, the names, the run reset and the program end.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/CommandId.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "plugins/PluginManager.h"
#include "ui/UiState.h"
#include "values/Evaluator.h"

namespace brenko {

namespace {

// The plugin files the script carries, installed before the manager loads
// anything. Failures leave the resource as it was.
void installCarriedPlugins(Runtime& rt, clPluginManager& m) {
    const QStringList& names = rt.header.resourceNames;
    for (qsizetype i = 1; i < names.size() && i < rt.resources.extracted.size(); ++i) {
        PluginResource res;
        if (!ParsePluginResource(names[i], res)) continue;
        const QString extracted = rt.resources.extracted[i];
        if (extracted.isEmpty()) continue;
        const QString from = rt.paths().toNative(extracted);
        const QString renamed = QFileInfo(from).dir().filePath(res.fileName);
        if (QFileInfo::exists(renamed) || !QFile::rename(from, renamed)) continue;
        m.InstallPlugin(renamed, res.day, res.number);
        QFile::remove(renamed);
        rt.resources.extracted[i].clear();
        if (rt.run.ended) return;
    }
}

}  // namespace

clPluginManager* Plugins(Runtime& rt) { return rt.plugins.get(); }

void StartPlugins(Runtime& rt) {
    if (rt.plugins) return;
    clPluginManager& m = rt.plugins.emplace(rt);
    installCarriedPlugins(rt, m);
    if (rt.run.ended) return;
    m.AddPlugins(+CommandId::LastBuiltin);
    // Names and assignments go to the plugins only when one answers them:
    // the agent's own names are rows of their own, so that without such a
    // plugin substitution keeps its fast path for plain variables.
    if (m.anyAnswersNames())
        rt.names.pluginValues = [](Runtime& rt, const QString& name, const QString& argOrig, bool noUI) {
            QString para = argOrig;
            clPluginManager* p = Plugins(rt);
            return p ? p->DoSubst(name, para, noUI) : QString();
        };
    if (m.anyTakesAssignments())
        rt.names.pluginAssign = [](Runtime& rt, const QString& name, const QString& value) {
            clPluginManager* p = Plugins(rt);
            return p && p->SetSpecialVar(name, value) != 0;
        };
    // Hosted controls are made by the plugins that declare their ProgIDs.
    Ui(rt).controlMaker = [&rt](const QString& progId, QWidget* parent) -> QWidget* {
        clPluginManager* p = Plugins(rt);
        return p ? p->createControl(progId, parent) : nullptr;
    };
}

void InstallPlugins(Runtime& rt) {
    rt.pluginCommand = [](Runtime& rt, int id, const QString& arg) {
        clPluginManager* m = Plugins(rt);
        if (!m) return;
        if (!m->GetPlugin(id)) {
            // A silent skip would hide a missing plugin.
            m->warnMissing(id);
            return;
        }
        QString para = arg;
        m->Execute(id, para);
    };
    rt.pluginProvides = [](Runtime& rt, int id) {
        clPluginManager* m = Plugins(rt);
        return m && m->GetPlugin(id);
    };
    rt.names.addReader(QStringLiteral("PLUGININSTALLIERT"), [](Runtime& rt, const PlaceholderCall& c, QString& v) {
        clPluginManager* m = Plugins(rt);
        const double id = Rechne(rt, c.arg);
        v = m && std::fabs(id) < 1e9 && m->GetPlugin(int(id)) ? QStringLiteral("1") : QStringLiteral("0");
    });
    // The agent's names (the plugin of command 59), read and assigned.
    rt.names.addReader(QStringLiteral("MSAGENT."), [](Runtime& rt, const PlaceholderCall& c, QString& v) {
        clPluginManager* m = Plugins(rt);
        IqVPlugin1* agent = m ? m->GetPlugin(59) : nullptr;
        if (!agent) return;
        QString para = c.argOrig;
        v = agent->DoSubst(c.name, para, c.noUI);
    });
    rt.names.addSetter(QStringLiteral("MSAGENT."), [](Runtime& rt, const AssignCall& c, const QString& value) {
        clPluginManager* m = Plugins(rt);
        if (IqVPlugin1* agent = m ? m->GetPlugin(59) : nullptr) agent->SetSpecialVar(c.full, value);
    });
    rt.runResetHooks.push_back([](Runtime& rt) {
        if (clPluginManager* m = Plugins(rt)) m->InitAll();
    });
    rt.addCleanup(kCleanPlugins, [&rt] {
        if (clPluginManager* m = Plugins(rt)) m->StopAll();
    });
}

}  // namespace brenko
