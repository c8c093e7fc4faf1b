// Scripts run with the scripted user: the fixture of the window tests.
#pragma once
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/UserWait.h"
#include "tests/support/Harness.h"
#include "ui/Player.h"

namespace brenko::test {

class ViewTest : public ScriptTest {
protected:
    // Runs the listing with the scripted user's actions until the program
    // ends (the player closes the windows when its actions are used up).
    ScriptResult play(const QString& listing, const QString& actions) {
        prepare = [actions](Runtime& rt) { rt.user = Player::fromText(actions); };
        ScriptResult r = run(listing);
        if (r.status < 0) {
            WaitForUser(*r.rt, [] { return false; });
            r.status = r.rt->run.endReason;
        }
        r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
        return r;
    }

    static QList<QJsonObject> lines(const ScriptResult& r, const QString& kind) {
        QList<QJsonObject> out;
        for (const QString& l : r.dialogs) {
            const QJsonObject o = QJsonDocument::fromJson(l.toUtf8()).object();
            if (o.value(u"kind").toString() == kind) out << o;
        }
        return out;
    }

    // An element of window W in the last dump, by name.
    static QJsonObject element(const ScriptResult& r, const QString& name) {
        for (const QJsonValue& e : dumped(r, QStringLiteral("W")).value(u"elements").toArray())
            if (e.toObject().value(u"name").toString() == name) return e.toObject();
        return {};
    }

    // The windows of the last dump, by name.
    static QJsonObject dumped(const ScriptResult& r, const QString& name) {
        const auto dumps = lines(r, QStringLiteral("windows"));
        if (dumps.isEmpty()) return {};
        for (const QJsonValue& w : dumps.back().value(u"windows").toArray())
            if (w.toObject().value(u"name").toString() == name) return w.toObject();
        return {};
    }
};

}  // namespace brenko::test
