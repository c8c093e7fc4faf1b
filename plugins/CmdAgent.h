// The built-in plugin of command 59: animated desktop characters. Linux has
// no such component, so the one back end there is has none: selecting a
// character fails (reported once per command), every method does nothing
// and the availability names read "0". The command still takes all its
// options and methods, so that scripts written for it run on.
#pragma once
#include <QString>
#include <memory>

#include "plugins/PluginManager.h"

namespace brenko {

// Where characters would come from.
class AgentBackend {
public:
    virtual ~AgentBackend() = default;
    // Whether the component exists at all.
    virtual bool available() const = 0;
    // Selects (loading if needed) the character; false when there is none.
    virtual bool select(const QString& name) = 0;
    virtual bool hasCharacter() const = 0;
    // One method with its text and position in pixels; false when it did
    // nothing. wait: return when it has finished.
    virtual bool act(const QString& method, const QString& text, int x, int y, int width, int height, bool sound,
                     bool wait) = 0;
    virtual bool speechAvailable() const = 0;
};

// The back end without a component.
class NoAgentBackend final : public AgentBackend {
public:
    bool available() const override { return false; }
    bool select(const QString&) override { return false; }
    bool hasCharacter() const override { return false; }
    bool act(const QString&, const QString&, int, int, int, int, bool, bool) override { return false; }
    bool speechAvailable() const override { return false; }
};

class clCmdAgent final : public IqVPlugin1 {
public:
    clCmdAgent(Runtime& rt, std::unique_ptr<AgentBackend> backend);

    int CmdNumber() override { return 59; }
    bool Init() override;
    void DoStop() override { stopping_ = true; }
    void SetCurrentForm(QString&) override {}
    int Execute(QString& para) override;
    QString DoSubst(const QString& subst, QString& para, bool noUI) override;
    int SetSpecialVar(const QString& varName, const QString& value) override;
    // Its names are rows of the name tables ("MSAGENT."), so that the agent
    // alone does not send every unknown name through the plugins.
    bool answersNames() const override { return false; }
    bool takesAssignments() const override { return false; }

private:
    Runtime& rt_;
    std::unique_ptr<AgentBackend> backend_;
    bool stopping_ = false;
};

}  // namespace brenko
