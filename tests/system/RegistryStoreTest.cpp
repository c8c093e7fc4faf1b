// The registry store: typed values, case rules, subtrees, enumeration,
// several users of one file, and damaged files.
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "system/RegistryStore.h"

namespace brenko {
namespace {

// Converts UTF-8 literals so that umlauts, €, ¶ and CJK text reach the store intact.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The QTemporaryDir gives each test its own empty directory and removes it afterwards, so no
// database carries over between tests.
class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString dbFile() const { return dir.filePath(QStringLiteral("registry.sqlite")); }
    QTemporaryDir dir;
};

// Every value type is written, the store is closed, and a fresh store must read back equal values.
// This covers all 256 byte values, the smallest 32-bit number, an empty value name and a
// 100000-character string.
TEST_F(RegistryStoreTest, EveryTypeRoundTripsAndSurvivesReopening) {
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i) allBytes += char(i);
    const std::vector<RegEntry> entries = {
        {u("Text"), RegValue::string(u("Grüße \"zitiert\" ¶ € 漢字"))},
        {u("Pfad"), RegValue::expandable(u("%WINDIR%\\System32"))},
        {u("Bytes"), RegValue::binary(allBytes)},
        {u("Zahl"), RegValue::dword(-2147483647 - 1)},
        {u(""), RegValue::string(u("Standardwert"))},
        {u("Lang"), RegValue::string(QString(100000, u'x'))},   // far beyond any fixed buffer
    };
    {
        // The block closes the writing store so that the second store reads what reached the file.
        RegistryStore store(dbFile());
        for (const RegEntry& e : entries)
            ASSERT_TRUE(store.write(RegRoot::CurrentUser, u("Software\\Brenko\\Test"), e.name, e.value)) << store.errorText().toStdString();
    }
    RegistryStore store(dbFile());
    for (const RegEntry& e : entries)
        EXPECT_EQ(store.read(RegRoot::CurrentUser, u("software\\BRENKO\\test"), e.name), e.value) << e.name.toStdString();
    EXPECT_EQ(store.read(RegRoot::LocalMachine, u("Software\\Brenko\\Test"), u("Text")), std::nullopt);   // other root
    EXPECT_EQ(store.read(RegRoot::CurrentUser, u("Software\\Brenko\\Test"), u("Fehlt")), std::nullopt);
    EXPECT_EQ(store.read(RegRoot::CurrentUser, u("Software\\Fehlt"), u("Text")), std::nullopt);
    // Lookups that find nothing return nullopt without marking the store as failed.
    EXPECT_FALSE(store.failed());
}

// Key and value names match without case, but "ß" does not fold to "SS", so GRÖSSE is a separate
// key. Writing with another capitalisation overwrites the existing value under its first spelling.
TEST_F(RegistryStoreTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    RegistryStore store(dbFile());
    ASSERT_TRUE(store.write(RegRoot::CurrentUser, u("Größe\\Maß"), u("Wert"), RegValue::dword(1)));
    ASSERT_TRUE(store.write(RegRoot::CurrentUser, u("GRÖSSE\\x"), u("a"), RegValue::dword(2)));   // "ß" is no "SS"
    ASSERT_TRUE(store.write(RegRoot::CurrentUser, u("größe\\MAß"), u("WERT"), RegValue::dword(3)));
    // Leading, doubled and trailing backslashes add no levels, so this path is the key Größe\Maß.
    ASSERT_TRUE(store.write(RegRoot::CurrentUser, u("\\Größe\\\\Maß\\"), u("zwei"), RegValue::dword(4)));   // empty levels ignored
    // GRÖSSE sorts before Größe because s comes before ß once case is ignored.
    EXPECT_EQ(store.subkeys(RegRoot::CurrentUser, QString()), (std::vector<QString>{u("GRÖSSE"), u("Größe")}));
    EXPECT_EQ(store.subkeys(RegRoot::CurrentUser, u("GRÖßE")), std::vector<QString>{u("Maß")});
    const auto values = store.values(RegRoot::CurrentUser, u("Größe\\Maß"));
    ASSERT_EQ(values.size(), 2u);
    // The write through "WERT" replaced the value 1 with 3 but left the name "Wert" and its first
    // position.
    EXPECT_EQ(values[0].name, u("Wert"));   // overwriting kept name and place
    EXPECT_EQ(values[0].value, RegValue::dword(3));
    EXPECT_EQ(values[1].name, u("zwei"));
}

// The same data is written under several paths: App, deeper keys, a sibling Apple whose name
// begins with App, a key App further down, and App\A under another root. Deletes must reach only
// the named subtree.
TEST_F(RegistryStoreTest, DeletesValuesAndWholeSubtrees) {
    RegistryStore store(dbFile());
    for (const char* path : {"App", "App\\A", "App\\A\\Tief\\Tiefer", "App\\B", "Apple", "Andere\\App"})
        ASSERT_TRUE(store.write(RegRoot::CurrentUser, u(path), u("v"), RegValue::string(u(path))));
    ASSERT_TRUE(store.write(RegRoot::LocalMachine, u("App\\A"), u("v"), RegValue::string(u("HLM"))));

    EXPECT_TRUE(store.deleteValue(RegRoot::CurrentUser, u("app\\b"), u("V")));
    // A second delete of the same value reports false because nothing was removed.
    EXPECT_FALSE(store.deleteValue(RegRoot::CurrentUser, u("App\\B"), u("v")));
    EXPECT_TRUE(store.keyExists(RegRoot::CurrentUser, u("App\\B")));   // the key stays

    EXPECT_TRUE(store.deleteKey(RegRoot::CurrentUser, u("APP\\a")));
    EXPECT_FALSE(store.keyExists(RegRoot::CurrentUser, u("App\\A\\Tief\\Tiefer")));
    EXPECT_FALSE(store.keyExists(RegRoot::CurrentUser, u("App\\A")));
    // Deleting App\A took its whole subtree but left the sibling B.
    EXPECT_EQ(store.subkeys(RegRoot::CurrentUser, u("App")), std::vector<QString>{u("B")});
    // The same path under HKEY_LOCAL_MACHINE is untouched, since deletes stay within one root.
    EXPECT_EQ(store.read(RegRoot::LocalMachine, u("App\\A"), u("v")), RegValue::string(u("HLM")));

    EXPECT_TRUE(store.deleteKey(RegRoot::CurrentUser, u("App")));
    // Apple and Andere\App survive, so deletion matches whole key names level by level, not by
    // string prefix.
    EXPECT_EQ(store.subkeys(RegRoot::CurrentUser, QString()), (std::vector<QString>{u("Andere"), u("Apple")}));
    EXPECT_FALSE(store.deleteKey(RegRoot::CurrentUser, u("App")));

    // A new key of a deleted name starts empty.
    ASSERT_TRUE(store.createKey(RegRoot::CurrentUser, u("App\\A")));
    EXPECT_TRUE(store.values(RegRoot::CurrentUser, u("App\\A")).empty());

    // An empty path would mean the root itself; the delete is refused, marks the store as failed,
    // and leaves all keys in place.
    EXPECT_FALSE(store.deleteKey(RegRoot::CurrentUser, QString()));   // roots stay
    EXPECT_TRUE(store.failed());
    EXPECT_TRUE(store.keyExists(RegRoot::CurrentUser, u("Apple")));
}

// subkeyAt and valueAt return one entry per index and nullopt past the end, giving the same order
// as subkeys() and values(). Long names and data must come through whole.
TEST_F(RegistryStoreTest, EnumeratesEveryEntryWhateverItsLength) {
    RegistryStore store(dbFile());
    const QString longName(300, u'N');
    const QString longData(5000, u'D');
    ASSERT_TRUE(store.write(RegRoot::ClassesRoot, u("K"), u("kurz"), RegValue::string(u("1"))));
    ASSERT_TRUE(store.write(RegRoot::ClassesRoot, u("K"), longName, RegValue::string(longData)));
    ASSERT_TRUE(store.write(RegRoot::ClassesRoot, u("K"), u("danach"), RegValue::binary(QByteArray(1000, '\0'))));
    for (const char* sub : {"zeta", "Alpha", "beta"}) ASSERT_TRUE(store.createKey(RegRoot::ClassesRoot, u("K\\") + u(sub)));
    ASSERT_TRUE(store.createKey(RegRoot::ClassesRoot, u("K\\") + QString(400, u'L')));

    std::vector<QString> keys;
    // The for condition declares the optional, so the loop ends at the first index that returns
    // nullopt.
    for (int i = 0; auto k = store.subkeyAt(RegRoot::ClassesRoot, u("K"), i); ++i) keys.push_back(*k);
    // Case-insensitive order puts 400 L's between beta and zeta.
    EXPECT_EQ(keys, (std::vector<QString>{u("Alpha"), u("beta"), QString(400, u'L'), u("zeta")}));
    EXPECT_EQ(keys, store.subkeys(RegRoot::ClassesRoot, u("K")));

    std::vector<QString> names;
    for (int i = 0; auto e = store.valueAt(RegRoot::ClassesRoot, u("K"), i); ++i) names.push_back(e->name);
    EXPECT_EQ(names, (std::vector<QString>{u("kurz"), longName, u("danach")}));
    EXPECT_EQ(store.valueAt(RegRoot::ClassesRoot, u("K"), 1)->value.text, longData);
    EXPECT_EQ(store.valueAt(RegRoot::ClassesRoot, u("Fehlt"), 0), std::nullopt);
    // A negative index yields nullopt just as an index past the end does.
    EXPECT_EQ(store.subkeyAt(RegRoot::ClassesRoot, u("K"), -1), std::nullopt);
}

// Every start of a script reads the registry when the file exists: reading
// must neither write the file nor take the lock that writers wait for.
TEST_F(RegistryStoreTest, AStoreThatOnlyReadsLeavesTheFileAlone) {
    {
        // The file is created and filled here, before its time stamp and bytes are recorded.
        RegistryStore store(dbFile());
        ASSERT_TRUE(store.write(RegRoot::ClassesRoot, u("Da.Ctrl"), QString(), RegValue::string(u("x"))));
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(dbFile()).constData(), &before), 0);
    QFile f(dbFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // The pause means that any write by the reading store would give a different modification
    // time.
    QThread::msleep(20);   // a write now would show in the time stamp
    {
        RegistryStore store(dbFile());
        EXPECT_EQ(store.read(RegRoot::ClassesRoot, u("da.ctrl"), QString()), RegValue::string(u("x")));
        EXPECT_FALSE(store.keyExists(RegRoot::ClassesRoot, u("Fehlt.Ctrl")));
        // The only key under HKEY_CLASSES_ROOT is Da.Ctrl, and the miss on Fehlt.Ctrl must not
        // create a key.
        EXPECT_EQ(store.subkeys(RegRoot::ClassesRoot, QString()).size(), 1u);
        EXPECT_FALSE(store.failed()) << store.errorText().toStdString();
    }
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(dbFile()).constData(), &after), 0);
    // Seconds and nanoseconds of the modification time must both match, along with the bytes
    // below.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

// subkeysStartingWith matches the start of a name without case. The results come in the same
// case-insensitive order as subkeys().
TEST_F(RegistryStoreTest, SubkeysByTheBeginningOfTheirName) {
    RegistryStore store(dbFile());
    for (const char* name : {"qVPI57.qVPICtrl", "QVPI99.QVPICTRL", "qvph", "qVPJ1", "qVP", "Äqvpi", "qvpiß", "a", "zz"})
        ASSERT_TRUE(store.createKey(RegRoot::ClassesRoot, u(name)));
    ASSERT_TRUE(store.createKey(RegRoot::CurrentUser, u("qVPI58.qVPICtrl")));   // another root
    const auto names = store.subkeysStartingWith(RegRoot::ClassesRoot, QString(), u("qVPI"));
    // qVP is shorter than the prefix, qvph and qVPJ1 differ in the fourth letter, and Äqvpi does
    // not begin with it; the key in HKEY_CURRENT_USER is in another root.
    EXPECT_EQ(names, (std::vector<QString>{u("qVPI57.qVPICtrl"), u("QVPI99.QVPICTRL"), u("qvpiß")}));
    EXPECT_TRUE(store.subkeysStartingWith(RegRoot::ClassesRoot, u("Fehlt"), u("q")).empty());
    // A lowercase ä prefix finds Äqvpi, so non-ASCII letters also match without case.
    EXPECT_EQ(store.subkeysStartingWith(RegRoot::ClassesRoot, QString(), u("ä")), (std::vector<QString>{u("Äqvpi")}));
    EXPECT_FALSE(store.failed());
}

// Two stores on one file take turns writing 50 values each. Each store sees the other's writes and
// deletes.
TEST_F(RegistryStoreTest, TwoStoresShareOneFile) {
    RegistryStore a(dbFile());
    RegistryStore b(dbFile());
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(a.write(RegRoot::CurrentUser, u("Geteilt"), u("a%1").arg(i), RegValue::dword(i)));
        ASSERT_TRUE(b.write(RegRoot::CurrentUser, u("Geteilt"), u("b%1").arg(i), RegValue::dword(i)));
    }
    EXPECT_EQ(a.values(RegRoot::CurrentUser, u("Geteilt")).size(), 100u);
    EXPECT_TRUE(b.deleteKey(RegRoot::CurrentUser, u("Geteilt")));
    EXPECT_FALSE(a.keyExists(RegRoot::CurrentUser, u("Geteilt")));
}

TEST_F(RegistryStoreTest, ADamagedFileGivesAClearErrorAndNoCrash) {
    {
        QFile f(dbFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 8192 'M' bytes make a file that exists but cannot be opened as a database.
        f.write(QByteArray(8192, 'M'));
    }
    RegistryStore store(dbFile());
    // open() reports the damage, and every later call fails quietly without throwing. Each failure
    // sets failed().
    EXPECT_FALSE(store.open());
    EXPECT_TRUE(store.errorText().contains(u("beschädigt"))) << store.errorText().toStdString();
    EXPECT_EQ(store.read(RegRoot::CurrentUser, u("A"), u("b")), std::nullopt);
    EXPECT_TRUE(store.failed());
    EXPECT_FALSE(store.write(RegRoot::CurrentUser, u("A"), u("b"), RegValue::dword(1)));
    EXPECT_TRUE(store.subkeys(RegRoot::CurrentUser, u("A")).empty());
    EXPECT_TRUE(store.failed());
    // The file is left as it was for the user to look at.
    QFile f(dbFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(8192, 'M'));

    // A damaged page inside a real database.
    const QString other = dir.filePath(QStringLiteral("zwei.sqlite"));
    {
        RegistryStore good(other);
        // The 500 keys with 200-character values make the file span many 4096-byte pages.
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE(good.write(RegRoot::CurrentUser, u("Viel\\K%1").arg(i), u("v"), RegValue::string(QString(200, u'x'))));
    }
    {
        QFile g(other);
        ASSERT_TRUE(g.open(QIODevice::ReadWrite));
        // The write starts at offset 12288 and overwrites 16384 bytes, four 4096-byte pages in the
        // middle of the file.
        g.seek(4096 * 3);
        g.write(QByteArray(4096 * 4, '\xA5'));
    }
    RegistryStore broken(other);
    std::vector<QString> keys = broken.subkeys(RegRoot::CurrentUser, u("Viel"));
    bool failedSomewhere = broken.failed();
    // Which call hits a damaged page depends on how the data is laid out. The loop therefore reads
    // until any call fails and then checks only that some call did.
    for (int i = 0; i < 500 && !failedSomewhere; ++i) {
        broken.read(RegRoot::CurrentUser, u("Viel\\K%1").arg(i), u("v"));
        failedSomewhere = broken.failed();
    }
    EXPECT_TRUE(failedSomewhere);
    EXPECT_TRUE(broken.errorText().contains(u("beschädigt"))) << broken.errorText().toStdString();
}

}  // namespace
}  // namespace brenko
