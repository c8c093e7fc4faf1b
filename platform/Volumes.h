// What the system tells about the volume a directory lies on: the file
// system's statistics (statvfs) and its entry in /proc/self/mountinfo.
#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace brenko {

// Drive types as scripts number them.
enum DriveType : int {
    kDriveUnknown = 0,
    kDriveNoRoot = 1,
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveCdRom = 5,
    kDriveRamDisk = 6,
};

struct VolumeInfo {
    QString label;          // the file system's label; empty when it has none
    QString fileSystem;     // as the kernel names it ("ext4", "tmpfs")
    QString source;         // what is mounted ("/dev/sda1", "server:/share")
    bool readOnly = false;
    int32_t serial = 0;     // the low 32 bits of the file system id
    int type = kDriveFixed;
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0; // all free space, not only what an unprivileged user may fill
};

// The volume of an existing native directory; nothing when it cannot be
// examined.
std::optional<VolumeInfo> VolumeOf(const QString& nativeDir);

// The type for a file system name, before removable media are told apart.
int DriveTypeOfFileSystem(const QString& fileSystem);

// The mount point, file system, source and options of the mountinfo line
// that holds path (the longest mount point above it); false when none does.
struct MountEntry {
    QString mountPoint;
    QString fileSystem;
    QString source;
    bool readOnly = false;
};
bool FindMount(const QString& mountinfoText, const QString& canonicalPath, MountEntry& out);

}  // namespace brenko
