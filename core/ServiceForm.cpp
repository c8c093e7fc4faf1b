#include "core/ServiceForm.h"

#include "core/Events.h"
#include "core/InstanceBus.h"
#include "core/Runtime.h"
#include "platform/Application.h"

namespace brenko {

// Hooks that outlive a form: a new form after an unload gets them again.
namespace {
void wire(F_WSSonst& f, Runtime& rt) {
    for (QTimer* t : {&f.Timer1, &f.Timer2, &f.Timer3, &f.Timer4}) t->setSingleShot(false);
    f.Timer2.setInterval(1000);
    f.Timer3.setInterval(20);
    f.Timer4.setInterval(50);
    // The timers run script work straight from the event loop, outside any
    // command: the guard keeps what it throws out of Qt.
    QObject::connect(&f.Timer1, &QTimer::timeout, &f, [&f, &rt] {
        // Periodic: a tick under a playing video or waited sound comes again after it.
        if (f.onTimer1 && rt.run.mediaGate == 0) GuardStep(rt, [&] { f.onTimer1(rt); });
    });
    QObject::connect(&f.Timer2, &QTimer::timeout, &f, [&f, &rt] {
        if (f.onTimer2 && rt.run.mediaGate == 0) GuardStep(rt, [&] { f.onTimer2(rt); });
    });
    QObject::connect(&f.Timer4, &QTimer::timeout, &f, [&f, &rt] {
        if (f.onTimer4) GuardStep(rt, [&] { f.onTimer4(rt); });
    });
}
}  // namespace

F_WSSonst::F_WSSonst(Runtime& rt) : rt_(rt) {
    wire(*this, rt);
    connect(&Timer3, &QTimer::timeout, this, [this] { GuardStep(rt_, [this] { fireTimer3(); }); });
    if (!rt.noMessageHook) bus_ = StartInstanceBus(rt);
}

F_WSSonst::~F_WSSonst() = default;

void F_WSSonst::closeBus() { bus_.reset(); }

void F_WSSonst::postDelayed(const QString& name, int delayMs) {
    timer3Tag = name;
    EnsureApplication();
    Timer3.start(std::max(delayMs, 0));
}

void F_WSSonst::fireTimer3() {
    Timer3.stop();
    // An event name that begins with a digit is an event like any other: the
    // tag never restarts the run.
    const QString name = timer3Tag;
    RaiseEvent(rt_, name, EventKind::Queued);
}

F_WSSonst& ServiceForm(Runtime& rt) {
    if (!rt.service) rt.service = std::make_unique<F_WSSonst>(rt);
    return *rt.service;
}

void UnloadServiceForm(Runtime& rt) {
    if (!rt.service) return;
    for (QTimer* t : {&rt.service->Timer1, &rt.service->Timer2, &rt.service->Timer3, &rt.service->Timer4}) t->stop();
    rt.service->closeBus();
    // Deleting from inside one of its own timer slots is unsafe; let Qt do it later.
    rt.service.release()->deleteLater();
}

}  // namespace brenko
