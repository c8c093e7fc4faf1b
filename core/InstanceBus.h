// Messages between runtime instances of the same user ("ExterneMeldung"),
// carried by the local bus of platform/LocalBus.h.
#pragma once
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/LocalBus.h"

namespace brenko {

struct Runtime;

// Starts listening for this runtime; nothing (a null bus, with one warning
// on standard error) when the bus directory is unsafe or no socket can be made.
std::unique_ptr<LocalBus> StartInstanceBus(Runtime& rt);

// The number arrived: "ExterneMeldung" holds it and "ExterneMeldungEmpfangen"
// is raised shortly after from the message loop.
void DeliverInstanceMessage(Runtime& rt, int32_t number);

// Sends from this instance (the assignment to "ExterneMeldung"); returns how
// many instances took it.
int SendInstanceMessage(Runtime& rt, int32_t number);

}  // namespace brenko
