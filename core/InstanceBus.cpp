/*
 * Connects a runtime to the local bus. Numbers that arrive become the ExterneMeldung variable plus
 * a posted event. Conversation requests go to the runtime's ddeServer hook, and outgoing numbers
 * are broadcast over the default directory.
 */
#include "core/InstanceBus.h"

#include <cstdio>

#include "core/Events.h"
#include "core/Runtime.h"
#include "core/Variables.h"
#include "values/NumberText.h"

namespace brenko {

std::unique_ptr<LocalBus> StartInstanceBus(Runtime& rt) {
    QString reason;
    auto bus = LocalBus::listen(LocalBus::defaultDirectory(), [&rt](int32_t number, uint32_t) { DeliverInstanceMessage(rt, number); },
                                &reason);
    if (bus)
        bus->serveConversations([&rt](uint64_t link, const DdeFrame* request, const LocalBus::Reply& reply) {
            // With no server hook installed, a request gets a Nak answer; a null request gets no
            // reply at all.
            if (rt.ddeServer) rt.ddeServer(link, request, reply);
            else if (request) reply(DdeAnswer(*request, DdeKind::Nak, QStringLiteral("kein Server")));
        });
    if (!bus) std::fprintf(stderr, "brenko: no messages between instances: %s\n", reason.toLocal8Bit().constData());
    return bus;
}

void DeliverInstanceMessage(Runtime& rt, int32_t number) {
    // Numbers arriving before the runtime is active, or after it has ended, are dropped without
    // setting the variable.
    if (!rt.run.runtimeActive || rt.run.ended) return;
    SetVarRaw(rt, QStringLiteral("ExterneMeldung"), NumberToText(number));
    PostEvent(rt, QStringLiteral("ExterneMeldungEmpfangen"), 20);
}

int SendInstanceMessage(Runtime& rt, int32_t number) { return LocalBus::broadcast(LocalBus::defaultDirectory(), number); }

}  // namespace brenko
