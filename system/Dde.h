// DDE between programs of the user: command 48 talks to another runtime as a
// client, and every runtime serves its link item L_DDE to other runtimes
// over the instance bus and, where a session bus exists, on D-Bus.
//
// The server answers under the application (the script file's base name, or
// the executable's for a script appended to it) and the topic (DDENAME, at
// first the application). Command words: "BEENDEN" ends the program (end
// reason 8), "AUFRUF" name raises that event at once, "VARIABLE" text puts
// the substitution of "[text]" into the item; anything else raises
// "DDE_Befehl". A poke raises "DDE_Text", the end of a conversation
// "DDE_Ende" (both queued).
#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <set>

namespace brenko {

struct Runtime;
class DdeBus;

struct DdeState {
    QString item;                 // the link item L_DDE
    QString received;             // the text last poked or sent as a command (DDE)
    QString topic;                // DDENAME once assigned
    bool topicSet = false;
    // While set, changes of the item raise no "DDE_Text" (command 48 runs,
    // or the server fills the item itself).
    bool suppress = false;
    uint32_t nextConversation = 1;
    std::set<uint64_t> open;      // links of the instance bus with an open conversation
    std::unique_ptr<DdeBus> dbus; // the D-Bus server, where a session bus exists
    bool dbusTried = false;
    // Each client step waits this long for its answer: 10 s, or
    // BRENKO_DDE_TIMEOUT milliseconds.
    int stepTimeoutMs = 10000;

    DdeState();
    ~DdeState();
};

DdeState& Dde(Runtime& rt);

// The application name and topic this runtime answers to.
QString DdeApplication(Runtime& rt);
QString DdeTopic(Runtime& rt);

// Command 48, the names DDE and DDENAME, the server and its reset.
void InstallDde(Runtime& rt);

}  // namespace brenko
