// The DDE server on the D-Bus session bus, so that shell scripts and other
// programs can drive a runtime as DDE clients did: the service
// org.brenko.Dde.<application>_<pid>, object /org/brenko/Dde, interface
// org.brenko.Dde with
//   Execute(s topic, s command)
//   Poke(s topic, s item, s text)
//   Request(s topic, s item) -> s
// Each call is handed to the runtime as the request frame of that kind
// (platform/DdeFrames.h); its Nak becomes the D-Bus error
// org.brenko.Dde.Error.Refused with the reason as message.
//
// The runtime has a connection of its own to the bus. A message of more
// than 60 MiB can leave a connection that no longer reads (the bus library
// counts it against its bound of messages alive); after such a call the
// connection is replaced and the name taken again.
#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "platform/DdeFrames.h"

namespace brenko {

class DdeBus {
public:
    // Answers a request through reply, at most once (unanswered: refused).
    using Serve = std::function<void(const DdeFrame& request, const std::function<void(const DdeFrame&)>& reply)>;

    // Registers on the session bus; nothing, silently, when there is no
    // session bus, the name is taken or Qt D-Bus is not there (it comes
    // with the window layers, which install the starter).
    static std::unique_ptr<DdeBus> start(const QString& application, Serve serve);
    virtual ~DdeBus() = default;

    virtual QString serviceName() const = 0;
    // The application as one element of a bus name: letters, digits and "_"
    // only, never a digit first, never empty, bounded in length.
    static QString nameElement(const QString& application);
    // A session bus can be reached without starting one.
    static bool sessionBusAvailable();

    using Starter = std::unique_ptr<DdeBus> (*)(const QString& application, Serve serve);
    static void setStarter(Starter starter);
};

}  // namespace brenko
