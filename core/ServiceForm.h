// The hidden service form: the runtime's timers and its message hook.
//   Timer1  continues the run after a timed wait
//   Timer2  the periodic check of a jump or call
//   Timer3  raises a delayed event
//   Timer4  moves animated elements
// Loaded at the start of every run and by the plugin manager; unloaded at
// program end (its timers stop).
#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/Waits.h"

namespace brenko {

struct Runtime;
class LocalBus;

class F_WSSonst : public QObject {
public:
    explicit F_WSSonst(Runtime& rt);
    ~F_WSSonst() override;

    QTimer Timer1, Timer2, Timer3, Timer4;
    // The timed waits Timer1 serves (core/Waits.h).
    std::shared_ptr<TimedWaits> waits = std::make_shared<TimedWaits>();
    QString timer3Tag;

    // What the timers do; the subsystems that own them fill these in.
    std::function<void(Runtime&)> onTimer1, onTimer2, onTimer4;

    void postDelayed(const QString& name, int delayMs);
    LocalBus* bus() { return bus_.get(); }
    // Stops listening at once (the process may end without destructors).
    void closeBus();

private:
    void fireTimer3();
    Runtime& rt_;
    std::unique_ptr<LocalBus> bus_;
};

// The loaded form, loading it when needed.
F_WSSonst& ServiceForm(Runtime& rt);
void UnloadServiceForm(Runtime& rt);

}  // namespace brenko
