// Automation objects that scripts create by a programmatic identifier
// ("Excel.Application") and use late-bound. This system has no automation
// servers: the factory's base class creates nothing, and every creation
// fails. The names that use it (OLEOBJEKT) work the same with a factory
// that does create objects (tests, a bridge to come).
#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace brenko {

class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // The object's default value; nothing when it has none.
    virtual std::optional<QString> value() = 0;
    // Late-bound calls; nothing when the object has no such member or the
    // call fails.
    virtual std::optional<QString> call(const QString& member, const QStringList& args) = 0;
    virtual std::optional<QString> property(const QString& member) = 0;
    virtual bool setProperty(const QString& member, const QString& value) = 0;
};

class AutomationFactory {
public:
    virtual ~AutomationFactory() = default;
    virtual std::unique_ptr<AutomationObject> create(const QString& progId) { return nullptr; }
};

}  // namespace brenko
