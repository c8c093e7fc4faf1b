// The names that read files, folders, disks and the registry, end to end:
// "DATEI.", DATEIEN, ANZAHLDATEIEN, "DISK.", REGSCHLÜSSEL and REGWERT, and
// TEMPDATEI with the program end that removes its files.
#include <QDir>
#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/inotify.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/Volumes.h"
#include "system/Registry.h"
#include "tests/support/Harness.h"
#include "core/Substitution.h"

namespace brenko::test {
namespace {

// Several placeholders contain umlauts such as LÄNGE, so the literals are read as UTF-8.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

struct Expect {
    const char* placeholder;
    const char* value;
};

class FileNamesTest : public ScriptTest {
protected:
    // Maps a name relative to drive C: to its native path under this test's prefix.
    QString drive(const QString& rel) const { return prefix() + QStringLiteral("/drive_c/") + rel; }
    // Creates missing parent folders first, so any depth can be written in one call.
    void put(const QString& rel, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(drive(rel)).path());
        QFile f(drive(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Substitutes each placeholder in one runtime and compares.
    void check(Runtime& rt, const std::vector<Expect>& rows) {
        for (const Expect& e : rows) {
            QString t = q(e.placeholder);
            DoSubst(rt, t);
            EXPECT_EQ(t, q(e.value)) << e.placeholder;
        }
    }
};

TEST_F(FileNamesTest, FilePropertiesAsScriptsReadThem) {
    // The 25 bytes are "eins\r\n" (6), "zwei\n" (5) and "Drei ohne Ende" (14); the line count is 3
    // because the last line counts without an end and both CRLF and LF end a line.
    put(QStringLiteral("Daten/Liste.TXT"), "eins\r\nzwei\nDrei ohne Ende");
    put(QStringLiteral("Daten/leer.txt"), "");
    // The file holds single-byte characters that INHALT$ must return as Grüße, one character per
    // byte.
    put(QStringLiteral("Daten/Umlaute.txt"), "Gr\xFC\xDF" "e\r\n");
    // The leading dot marks the file hidden: its attribute is 32 + 2 = 34.
    put(QStringLiteral("Daten/.versteckt"), "x\n");
    const QString liste = drive(QStringLiteral("Daten/Liste.TXT"));
    // 5 March 2021, 08:09:10 local time.
    const QDateTime when(QDate(2021, 3, 5), QTime(8, 9, 10));
    {
        QFile f(liste);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Fixes the modification time, so DATUM and ZEIT have known values to compare.
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    ::chmod(QFile::encodeName(drive(QStringLiteral("Daten/leer.txt"))).constData(), 0444);

    // The script only has to run so that a runtime exists; every check afterwards goes through
    // r.rt.
    auto r = run(q(".title T\nset X=1\n"));
    // Attributes add up: 32 for a plain file, +1 for the read-only leer.txt, +2 for the hidden
    // file, and 16 alone for a folder. PFAD resolves ".." and "." and keeps the case written,
    // while LANGERNAME takes the case from disk. An unknown property, and LÄNGE or INHALT of a
    // missing file, are left as their own name, but ZEILENANZAHL and GESPERRT give 0.
    check(*r.rt, {
        {"[DATEI.EXISTIERT C:\\daten\\liste.txt]", "-1"},
        {"[DATEI.EXISTIERT C:\\NICHTDA.TXT]", "0"},
        {"[DATEI.EXISTIERT C:\\Daten]", "-1"},   // folders count
        {"[DATEI.EXISTIERT C:\\Daten\\.versteckt]", "-1"},
        {"[DATEI.NAME C:\\daten\\liste.txt]", "C:\\daten\\liste.txt"},
        {"[DATEI.DATEINAME C:\\daten\\liste.txt]", "liste.txt"},
        {"[DATEI.PFAD C:\\daten\\..\\Daten\\.\\liste.txt]", "C:\\Daten\\"},
        {"[DATEI.LANGERNAME C:\\daten\\liste.txt]", "C:\\Daten\\Liste.TXT"},
        {"[DATEI.KURZERNAME C:\\daten\\liste.txt]", "C:\\Daten\\Liste.TXT"},
        {"[DATEI.LANGERNAME C:\\daten\\]", "C:\\Daten\\"},
        {"[DATEI.LANGERNAME C:\\daten\\neu\\x.txt]", "C:\\daten\\neu\\x.txt"},   // missing: unchanged
        {"[DATEI.LÄNGE C:\\daten\\liste.txt]", "25"},
        {"[DATEI.LÄNGE C:\\NICHTDA.TXT]", "DATEI.LÄNGE"},
        {"[DATEI.DATUM C:\\daten\\liste.txt]", "05.03.2021"},
        {"[DATEI.ZEIT C:\\daten\\liste.txt]", "08:09:10"},
        {"[DATEI.ATTRIBUTE C:\\daten\\liste.txt]", "32"},
        {"[DATEI.ATTRIBUTE C:\\daten\\leer.txt]", "33"},
        {"[DATEI.ATTRIBUTE C:\\daten\\.versteckt]", "34"},
        {"[DATEI.ATTRIBUTE C:\\daten]", "16"},
        {"[DATEI.ZEILENANZAHL C:\\daten\\liste.txt]", "3"},
        {"[DATEI.ZEILENANZAHL C:\\daten\\leer.txt]", "0"},
        {"[DATEI.ZEILENANZAHL C:\\NICHTDA.TXT]", "0"},
        {"[DATEI.INHALT$ C:\\daten\\umlaute.txt]", "Grüße\r\n"},
        {"[DATEI.INHALT C:\\NICHTDA.TXT]", "DATEI.INHALT"},
        {"[DATEI.GESPERRT C:\\daten\\liste.txt]", "0"},
        {"[DATEI.GESPERRT C:\\daten\\leer.txt]", "1"},   // read-only
        {"[DATEI.GESPERRT C:\\NICHTDA.TXT]", "0"},
        {"[DATEI.ENDE]", "0"},
        {"[DATEI.UNSINN C:\\daten\\liste.txt]", "DATEI.UNSINN"},
    });
    // The file is never changed by the probes.
    QFile f(liste);
    // Reads the bytes back to show that none of the probes above wrote to the file.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("eins\r\nzwei\nDrei ohne Ende"));
}

TEST_F(FileNamesTest, LockHeldByAnotherProcessCounts) {
    put(QStringLiteral("gesperrt.txt"), "x");
    const QByteArray file = QFile::encodeName(drive(QStringLiteral("gesperrt.txt")));
    int ready[2];
    // The pipe lets the parent wait until the child really holds the lock before it probes.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child takes a write lock and then waits in pause until it is killed, so the lock belongs
    // to another process the whole time the parent checks.
    if (child == 0) {
        const int fd = ::open(file.constData(), O_RDWR);
        // Zero-initialised, l_start and l_len are 0, which locks the whole file.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ::fcntl(fd, F_SETLK, &lock);
        (void)!::write(ready[1], "k", 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    // Blocks until the child has written its byte, that is, until the lock is held.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    auto rt = makeRuntime();
    check(*rt, {{"[DATEI.GESPERRT C:\\gesperrt.txt]", "1"}});
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Killing the child and reaping it releases its lock, so the same probe now gives 0.
    check(*rt, {{"[DATEI.GESPERRT C:\\gesperrt.txt]", "0"}});
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(FileNamesTest, FifosDevicesAndHugeFilesNeverHang) {
    QDir().mkpath(drive(QString()));
    // The FIFO has no writer: opening it for reading would block, so any probe that opened it
    // would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(drive(QStringLiteral("rohr"))).constData(), 0600), 0);
    // A sparse file of 4 GiB and one just over the content limit.
    for (const auto& [name, size] : {std::pair{"gross.bin", int64_t(4) << 30}, std::pair{"mittel.bin", int64_t(257) << 20}}) {
        QFile f(drive(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    // Nothing opens the FIFO: an open would wake a reader waiting for a writer.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(drive(QStringLiteral("rohr"))).constData(), IN_OPEN), 0);
    auto rt = makeRuntime();
    // The FIFO and /dev/null count as locked, while the 4 GiB file does not. The size of the huge
    // file is still reported, but its content, that of the 257 MiB file and that of the devices
    // are refused and the placeholder is left as written.
    check(*rt, {
        {"[DATEI.EXISTIERT C:\\rohr]", "-1"},
        {"[DATEI.ZEILENANZAHL C:\\rohr]", "0"},
        {"[DATEI.INHALT C:\\rohr]", "DATEI.INHALT"},
        {"[DATEI.GESPERRT C:\\rohr]", "1"},   // not opened to probe: no file to write into
        {"[DATEI.GESPERRT /dev/null]", "1"},
        {"[DATEI.LÄNGE C:\\gross.bin]", "4294967296"},
        {"[DATEI.INHALT C:\\gross.bin]", "DATEI.INHALT"},
        {"[DATEI.INHALT C:\\mittel.bin]", "DATEI.INHALT"},
        {"[DATEI.GESPERRT C:\\gross.bin]", "0"},
        {"[DATEI.ZEILENANZAHL /dev/zero]", "0"},
        {"[DATEI.INHALT /dev/zero]", "DATEI.INHALT"},
        {"[DATEI.INHALT$ /dev/null]", "DATEI.INHALT$"},
    });
    char events[4096];
    // A failing read means no open event was queued, so nothing opened the FIFO.
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    ::close(watch);
}

TEST_F(FileNamesTest, FileListingGoesOnAndEnds) {
    // With the folder ordner.txt below, *.txt matches five entries, but only the four files count.
    for (const char* n : {"b.txt", "A.TXT", "c.txt", ".h.txt", "d.dat"}) put(QStringLiteral("Liste/") + q(n), "x");
    QDir().mkpath(drive(QStringLiteral("Liste/ordner.txt")));
    auto r = run(q(".title T\n"
                   "set A=[DATEIEN C:\\Liste\\*.txt]\n"
                   "set B=[DATEIEN]\n"
                   "set D=[ANZAHLDATEIEN C:\\Liste\\*.*]\n"
                   "set C=[DATEIEN]\n"
                   "set E=[DATEIEN];[DATEIEN];[DATEIEN];[DATEIEN]\n"
                   "set F=[ANZAHLDATEIEN C:\\Liste\\*.txt]\n"
                   "set G=[DATEIEN C:\\Liste\\*.xyz];[DATEIEN]\n"));
    // Hidden files are listed, folders not; the order is the listing's.
    EXPECT_EQ(r.var(q("A")), q(".h.txt"));
    // B continues the listing begun by A.
    EXPECT_EQ(r.var(q("B")), q("A.TXT"));
    // The ANZAHLDATEIEN count between B and C did not restart the listing: C goes on with b.txt.
    EXPECT_EQ(r.var(q("C")), q("b.txt"));
    // *.* counts all five files, the hidden one included; the folder is not counted.
    EXPECT_EQ(r.var(q("D")), q("5"));
    // c.txt is the last match; every DATEIEN after the end gives an empty string.
    EXPECT_EQ(r.var(q("E")), q("c.txt;;;"));
    EXPECT_EQ(r.var(q("F")), q("4"));
    // A pattern with no match gives an empty string, and the DATEIEN after it ends at once too.
    EXPECT_EQ(r.var(q("G")), q(";"));
}

TEST_F(FileNamesTest, ListingSeesFilesAddedBetweenReadings) {
    put(QStringLiteral("Neu/a.txt"), "x");
    auto rt = makeRuntime();
    // Only a.txt exists at this point, so it is the first match.
    check(*rt, {{"[DATEIEN C:\\Neu\\*.txt]", "a.txt"}});
    put(QStringLiteral("Neu/b.txt"), "x");
    // b.txt, written after the listing started, still appears before the end.
    check(*rt, {{"[DATEIEN]", "b.txt"}, {"[DATEIEN]", ""}});
    put(QStringLiteral("Neu/c.txt"), "x");
    // c.txt is added after the empty result and is never reported.
    check(*rt, {{"[DATEIEN]", ""}});   // an ended listing stays ended
}

TEST_F(FileNamesTest, DisksFromStatvfsAndMountTable) {
    auto rt = makeRuntime();
    const QString c = rt->paths().toNative(QStringLiteral("C:\\"));
    struct statvfs st;
    ASSERT_EQ(::statvfs(QFile::encodeName(c).constData(), &st), 0);
    // The total size is the block count times the fragment size.
    const QString size = QString::number(uint64_t(st.f_blocks) * st.f_frsize);
    // The serial is the low 32 bits of f_fsid read as a signed 32-bit number, so it can be
    // negative.
    const QString serial = QString::number(int32_t(uint32_t(st.f_fsid & 0xFFFFFFFFu)));
    const QString shm = QStringLiteral("/dev/shm");
    // When /dev/shm is a tmpfs, D: is mapped there to check the drive type and file system name;
    // otherwise D: is simply C: again.
    const bool haveTmpfs = VolumeOf(shm) && VolumeOf(shm)->fileSystem == u"tmpfs";
    rt->paths().mapDrive(u'D', haveTmpfs ? shm : c);
    const QString before = QDir::currentPath();
    // With C:'s folder as the current directory, DISK.GRÖßE and DISKSERIENNUMMER without a drive
    // refer to C:.
    QDir::setCurrent(c);
    check(*rt, {
        {"[DISK.GRÖßE C:]", size.toUtf8().constData()},
        {"[DISKGRÖßE C]", size.toUtf8().constData()},
        {"[DISK.GRÖßE]", size.toUtf8().constData()},   // the current drive
        {"[DISK.SERIENNUMMER C:]", serial.toUtf8().constData()},
        {"[DISKSERIENNUMMER]", serial.toUtf8().constData()},
        {"[DISK.TYP Q:]", "1"},          // no such drive
        {"[DISK.TYP C]", "1"},           // a letter alone names no root here
        {"[DISK.TYP C:\\WINDOWS]", "1"},
        {"[DISK.FREI Q:]", ""},
        {"[DISK.NAME Q]", ""},
        {"[DISK.UNSINN C:]", ""},
        {"[DISK.DATEISYSTEMFLAGS C:]", "7"},
    });
    // Restores the current directory before the D: checks, so a failed check cannot leave it
    // changed.
    QDir::setCurrent(before);
    // A tmpfs gives drive type 6, an upper-case file system name and an empty volume name.
    if (haveTmpfs) check(*rt, {{"[DISK.TYP D:]", "6"}, {"[DISK.DATEISYSTEM D]", "TMPFS"}, {"[DISKNAME D:]", ""}});
    // Free space moves while others write: read beside statvfs.
    QString free = q("[DISK.FREI C:\\]");
    // The free space is read right before the second statvfs so that the two values are close in
    // time.
    DoSubst(*rt, free);
    ASSERT_EQ(::statvfs(QFile::encodeName(c).constData(), &st), 0);
    // A tolerance of 256 MiB allows for other processes writing between the two readings.
    EXPECT_NEAR(free.toDouble(), double(uint64_t(st.f_bfree) * st.f_frsize), 256.0 * 1024 * 1024);
}

TEST_F(FileNamesTest, MountTableLinesAreReadWithTheirEscapes) {
    // The lines follow the mount table format, with \040 standing for a space in the mount point;
    // the broken last line must not stop the search.
    const QString table = q(
        "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n"
        "30 22 0:30 / /media/Mein\\040Stick ro,nosuid shared:5 - vfat /dev/sdb1 rw\n"
        "31 22 0:31 / /mnt/netz rw - nfs4 server:/export rw\n"
        "kaputte zeile\n");
    MountEntry m;
    // The path lies under the mount point after the \040 is turned into a space, so this entry is
    // the match.
    ASSERT_TRUE(FindMount(table, q("/media/Mein Stick/x"), m));
    EXPECT_EQ(m.mountPoint, q("/media/Mein Stick"));
    EXPECT_EQ(m.fileSystem, q("vfat"));
    // The per-mount options say ro, while the options at the end of the line say rw; readOnly
    // follows the per-mount ones.
    EXPECT_TRUE(m.readOnly);
    ASSERT_TRUE(FindMount(table, q("/mnt/netz"), m));
    EXPECT_EQ(DriveTypeOfFileSystem(m.fileSystem), int(kDriveRemote));
    // No entry is closer than the root mount, so /home falls to /dev/sda1.
    ASSERT_TRUE(FindMount(table, q("/home"), m));
    EXPECT_EQ(m.source, q("/dev/sda1"));
    EXPECT_FALSE(m.readOnly);
    EXPECT_EQ(DriveTypeOfFileSystem(q("iso9660")), int(kDriveCdRom));
}

TEST_F(FileNamesTest, RegistryValuesOfAnyLengthAreListedWhole) {
    // A 300-character name and 5000 characters of data are larger than a small fixed buffer would
    // hold; both must come back whole.
    const QString longName = QString(300, u'N');
    const QString longData = QString(5000, u'd');
    // prepare fills the registry of the runtime before the script runs.
    prepare = [&](Runtime& rt) {
        RegistryStore& s = registryStore(rt);
        s.write(RegRoot::CurrentUser, q("Software\\Test"), QString(), RegValue::string(q("Vorgabe")));
        s.write(RegRoot::CurrentUser, q("Software\\Test"), longName, RegValue::string(longData));
        s.write(RegRoot::CurrentUser, q("Software\\Test"), q("Zahl"), RegValue::dword(-5));
        s.createKey(RegRoot::CurrentUser, q("Software\\Test\\Unter1"));
        s.createKey(RegRoot::CurrentUser, q("Software\\Test\\Unter2"));
    };
    auto r = run(q(".title T\n"
                   "set A=[REGWERT HCU\\Software\\Test];[REGWERTINHALT];[REGWERTTYP]\n"
                   "set B=[REGWERT]\n"
                   "set B2=[REGWERTINHALT]\n"
                   "set C=[REGWERT];[REGWERTINHALT];[REGWERTTYP]\n"
                   "set D=[REGWERT];[REGWERTINHALT];[REGWERTTYP]\n"
                   "set E=[REGWERT]\n"
                   "set K=[REGSCHLÜSSEL HCU\\Software\\Test];[REGSCHLÜSSEL];[REGSCHLÜSSEL];[REGSCHLÜSSEL]\n"));
    // The value with an empty name is shown as (Standard); the string type is 1.
    EXPECT_EQ(r.var(q("A")), q("(Standard);Vorgabe;1"));
    EXPECT_EQ(r.var(q("B")), longName);
    // REGWERTINHALT on a later line still refers to the value just listed by REGWERT.
    EXPECT_EQ(r.var(q("B2")), longData);
    // The DWORD value reads as -5, with type 4.
    EXPECT_EQ(r.var(q("C")), q("Zahl;-5;4"));
    // After the last value, the name and data are empty and the type is 0.
    EXPECT_EQ(r.var(q("D")), q(";;0"));
    EXPECT_EQ(r.var(q("E")), q("(Standard)"));   // starts over
    // After Unter2 an empty string marks the end, and the next call starts over at Unter1.
    EXPECT_EQ(r.var(q("K")), q("Unter1;Unter2;;Unter1"));
}

TEST_F(FileNamesTest, EveryTemporaryFileGoesAtProgramEnd) {
    const QByteArray temp = qgetenv("TEMP");
    qunsetenv("TEMP");
    auto r = run(q(".title T\n"
                   "set A=[TEMPDATEI]\n"
                   "set B=[TEMPDATEI]\n"
                   "set C=[TEMPPFAD]\n"
                   "set D=[DATEI.EXISTIERT [A]]\n"));
    const QString a = r.var(q("A")), b = r.var(q("B"));
    EXPECT_TRUE(a.startsWith(q("C:\\TEMP\\TMP")) && a.endsWith(q(".tmp"))) << a.toStdString();
    // Two calls must give two different files.
    EXPECT_NE(a, b);
    EXPECT_EQ(r.var(q("C")), q("C:\\TEMP\\"));
    EXPECT_EQ(r.var(q("D")), q("-1"));
    // The run has ended: neither file is left.
    EXPECT_FALSE(QFile::exists(r.rt->paths().toNative(a)));
    EXPECT_FALSE(QFile::exists(r.rt->paths().toNative(b)));
    if (!temp.isNull()) qputenv("TEMP", temp);
}

}  // namespace
}  // namespace brenko::test
