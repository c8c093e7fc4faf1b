// The system names of the files, registry and system subsystem: the readers
// of files, disks, folders, the registry, the screen, fonts, the clipboard
// and joysticks, and the assignments that act on them. What the readers
// keep from one reading to the next lives here, one per runtime.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/Automation.h"

namespace brenko {

struct Runtime;

// A folder's sorted file names, kept while the folder stays as it was.
struct FolderListing {
    QString folder;              // native
    QString pattern;             // the name part of the listing's pattern
    int64_t device = -1, inode = -1, changedNs = -1, size = -1;
    int64_t listedNs = 0;        // when it was listed (wall clock)
    QStringList names;
};

struct SystemNameState {
    // DATEIEN: the pattern of the running listing and how far it has come.
    QString listPattern;
    int listCounter = 0;
    bool listActive = false;
    FolderListing listing;
    FolderListing counted;       // the last ANZAHLDATEIEN

    // REGSCHLÜSSEL, REGWERT: running since a reading with an argument.
    bool subkeysStarted = false;
    bool valuesStarted = false;

    // TEMPDATEI: every file made, native; all are removed at program end.
    QStringList tempFiles;
    bool tempCleanupRegistered = false;

    // OLEOBJEKT: the live automation objects by key, and where they come
    // from.
    std::map<QString, std::unique_ptr<AutomationObject>> objects;
    std::unique_ptr<AutomationFactory> automation = std::make_unique<AutomationFactory>();
    bool objectCleanupRegistered = false;
};

// The runtime's state of these names, made on first use.
SystemNameState& SystemNames(Runtime& rt);

// Adds the readers and setters of this subsystem's names to a runtime.
void InstallSystemNames(Runtime& rt);

}  // namespace brenko
