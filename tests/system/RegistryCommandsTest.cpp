// Commands 13 and 26 end to end, and the enumeration cursors, on the test's
// own registry database.
#include <QDir>
#include <QFile>

#include "system/Registry.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class RegistryCommandsTest : public ScriptTest {
protected:
    QString dbFile() const { return prefix() + QStringLiteral("/registry.sqlite"); }
};

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Each regwrite puts the root code in its last field; an "HCU\" or "hlm\" prefix on the path
// overrides that code, a leading backslash is dropped, and an empty value name writes the key's
// default value.
TEST_F(RegistryCommandsTest, WritesAndReadsEveryTypeUnderTheRightRoot) {
    auto r = run(u(".title T\n"
                   "regwrite HCU\\Software\\Brenko|Name|Grüße \"Welt\"|U\n"
                   "regwrite Software\\Brenko|Zahl|8+8|MW\n"
                   "regwrite Software\\Brenko|Alle|4294967295|UW\n"
                   "regwrite Software\\Brenko|Halb|2147483648|UW\n"
                   "regwrite Software\\Brenko|Bin|AB€|UB\n"
                   "regwrite \\Software\\Brenko||Standard|U\n"
                   "regwrite Klasse|v|1|L\n"
                   "regwrite Software\\Brenko|Zeilen|a¶b|U\n"
                   "regread A=HCU\\Software\\Brenko|Name|\n"
                   "regread B=hlm\\Software\\Brenko|Zahl|U\n"
                   "regread B2=Software\\Brenko|Zahl|m\n"
                   "regread C=Software\\Brenko|Alle|U\n"
                   "regread C2=Software\\Brenko|Halb|U\n"
                   "regread D=Software\\Brenko|Bin|U\n"
                   "regread E=HCU\\Software\\Brenko||\n"
                   "regread F=Klasse|v|\n"
                   "regread G=Software\\Brenko|Zahl|U\n"
                   "regread H=Software\\Brenko|Zeilen|U\n"));
    EXPECT_EQ(r.status, 7);
    // C and C2 show that W data is kept as a signed 32-bit number: 4294967295 is 2^32−1 and reads
    // back as -1, while 2147483648 is 2^31 and reads back as -2147483648. B and B2 read the value
    // written with code M, once through the "hlm\" prefix and once through the lowercase code "m".
    const std::pair<const char*, const char*> want[] = {
        {"A", "Grüße Welt"},      // double quotes removed on read
        {"B", "16"},  {"B2", "16"}, {"C", "-1"}, {"C2", "-2147483648"}, {"D", "AB€"}, {"E", "Standard"},
        {"F", "1"},               // "L" alone is the root code: a write below HKEY_CLASSES_ROOT
        {"G", ""},                // written below HKEY_LOCAL_MACHINE, not HKEY_CURRENT_USER
        {"H", "a\r\nb"},
    };
    // The name streamed after each check labels the failing variable, since the loop otherwise
    // hides which pair broke.
    for (auto [name, value] : want) EXPECT_EQ(r.var(u(name)), u(value)) << name;

    // The store is checked directly to tell what the command stored apart from what regread turns
    // it into.
    RegistryStore& store = registryStore(*r.rt);
    // The quotes are still in the stored string, so they are removed only when regread fetches the
    // value.
    EXPECT_EQ(store.read(RegRoot::CurrentUser, u("Software\\Brenko"), u("Name")), RegValue::string(u("Grüße \"Welt\"")));
    // "8+8" with type code W reached the store as the number 16, not as text.
    EXPECT_EQ(store.read(RegRoot::LocalMachine, u("Software\\Brenko"), u("Zahl")), RegValue::dword(16));
    // The UB value holds bytes: the € of the script is the single byte 0x80 here, and regread
    // turned it back into € for D.
    EXPECT_EQ(store.read(RegRoot::CurrentUser, u("Software\\Brenko"), u("Bin")), RegValue::binary("AB\x80"));
    EXPECT_EQ(store.read(RegRoot::ClassesRoot, u("Klasse"), u("v")), RegValue::string(u("1")));
    // No message means every command above succeeded, including the write to the default value and
    // the one below HKEY_CLASSES_ROOT.
    EXPECT_TRUE(r.messages().isEmpty());
}

// An L after the root code turns regwrite into a delete. It removes a value when a value name is
// given, or the whole key tree when the path ends in a backslash and the name field is empty.
TEST_F(RegistryCommandsTest, DeletesValuesAndKeyTrees) {
    auto r = run(u(".title T\n"
                   "regwrite App\\Teil\\Tief|x|1|U\n"
                   "regwrite App|a|1|U\n"
                   "regwrite App|b|2|U\n"
                   "regwrite App|a||UL\n"
                   "regread A=App|a|U\n"
                   "regread B=App|b|U\n"
                   "regwrite App\\Teil\\||x|UL\n"
                   "regread C=App\\Teil\\Tief|x|U\n"
                   "regwrite HCU\\|||UL\n"
                   "set DONE=1\n"),
                 u("5"));
    // The value a is gone, while its neighbour b in the same key is untouched.
    EXPECT_EQ(r.var(u("A")), QString());
    EXPECT_EQ(r.var(u("B")), u("2"));
    // Deleting App\Teil also removed the deeper key App\Teil\Tief and its value.
    EXPECT_EQ(r.var(u("C")), QString());
    // DONE was set after the refused delete, so a refused delete stops only its own line and not
    // the script.
    EXPECT_EQ(r.var(u("DONE")), u("1"));
    RegistryStore& store = registryStore(*r.rt);
    // Only the subtree named in the delete goes; its parent App survives.
    EXPECT_TRUE(store.keyExists(RegRoot::CurrentUser, u("App")));
    EXPECT_FALSE(store.keyExists(RegRoot::CurrentUser, u("App\\Teil")));
    // An empty key path (here after its abbreviation) is refused with a message.
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_TRUE(r.messages()[0].startsWith(u("Es wurde kein Schlüssel zum Löschen angegeben!")));
    // The message is also shown as a box, and the box carries its own title.
    EXPECT_TRUE(r.dialogs[0].contains(u("\"title\":\"Ungültiger Löschbefehl\""))) << r.dialogs[0].toStdString();
}

// The pipes inside V's value must not act as field separators after [V] is replaced. Otherwise the
// trailing "UL" would turn this write into a delete of Wert.
TEST_F(RegistryCommandsTest, SubstitutedDataCannotTurnAWriteIntoADelete) {
    auto r = run(u(".title T\n"
                   "regwrite App|Wert|alt|U\n"
                   "set V=böse|UL|\n"
                   "regwrite App|Wert|[V]|U\n"
                   "regread A=App|Wert|U\n"));
    // The value still exists and holds the substituted text, pipes included.
    EXPECT_EQ(r.var(u("A")), u("böse|UL"));
}

// The values are seeded through the store directly, at lengths well past typical fixed buffers,
// and the script must return them whole.
TEST_F(RegistryCommandsTest, ReadsValuesOfAnyLength) {
    {
        // The block closes this store before the script opens the same file.
        RegistryStore store(dbFile());
        ASSERT_TRUE(store.write(RegRoot::CurrentUser, u("Lang"), u("Text"), RegValue::string(QString(5000, u'x'))));
        ASSERT_TRUE(store.write(RegRoot::CurrentUser, u("Lang"), u("Bytes"), RegValue::binary(QByteArray(3000, 'y'))));
    }
    auto r = run(u(".title T\nregread A=HCU\\Lang|Text|\nregread B=HCU\\Lang|Bytes|\n"));
    EXPECT_EQ(r.var(u("A")), QString(5000, u'x'));
    // Binary data read into a variable becomes one character per byte, so 3000 'y' bytes read as
    // 3000 'y' characters.
    EXPECT_EQ(r.var(u("B")), QString(3000, u'y'));
}

// The database file is filled with 4096 'Z' bytes, so it exists but is not a usable database.
TEST_F(RegistryCommandsTest, ADamagedDatabaseIsReportedAndTheScriptGoesOn) {
    {
        // The prefix directory is created first, because the file is written before any script has
        // run.
        ASSERT_TRUE(QDir().mkpath(prefix()));
        QFile f(dbFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'Z'));
    }
    // The two answers are meant for the two boxes this script is expected to raise: one for the
    // failed read and one for the failed write.
    auto r = run(u(".title T\nset A=vorher\nregread A=HCU\\App|x|\nregwrite App|x|1|U\nset DONE=1\n"), u("5,5"));
    EXPECT_EQ(r.status, 7);
    // The failed read still assigns A, clearing "vorher" instead of leaving it.
    EXPECT_EQ(r.var(u("A")), QString());
    EXPECT_EQ(r.var(u("DONE")), u("1"));
    const QStringList m = r.messages();
    ASSERT_EQ(m.size(), 2);
    EXPECT_TRUE(m[0].contains(u("beschädigt"))) << m[0].toStdString();
    EXPECT_TRUE(m[1].startsWith(u("Der Registrierungswert kann nicht geschrieben werden: App"))) << m[1].toStdString();
}

// SQLite is loaded with the first registry command: where it is missing, the
// commands fail as on a file that cannot be opened, and the script goes on.
TEST_F(RegistryCommandsTest, TheProgramLoadsSQLiteWithTheFirstUse) {
    const QString script =
        build(u(".title T\nregwrite App|x|1|U\nset A=vorher\nregread A=HCU\\App|x|\nmsg [A] fertig\n"));
    // Each case runs the program as a separate process, so the library choice is made afresh from
    // the environment.
    struct Case {
        const char* what;
        const char* library;   // BRENKO_SQLITE_LIBRARY, or null
        const char* shown;     // what the last box shows
        bool denied;           // the write is reported as denied
    } cases[] = {
        {"the system's library", nullptr, "1 fertig", false},
        {"a missing library", "/nonexistent/libsqlite3.so.0", " fertig", true},
        {"switched off", "", " fertig", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the database first makes the existence check below reflect only this case.
        QDir(prefix()).remove(QStringLiteral("registry.sqlite"));
        QProcessEnvironment env;
        if (c.library) env.insert(QStringLiteral("BRENKO_SQLITE_LIBRARY"), u(c.library));
        const ProcessResult r = runProcess({QStringLiteral("--batch"), QStringLiteral("--answer"), u("5,5"), script}, env);
        EXPECT_EQ(r.status, 7) << r.err.toStdString();
        const QStringList lines = r.lines();
        ASSERT_FALSE(lines.isEmpty());
        // The last output line is the final msg box. When the read fails, A is empty, so the text
        // starts with a space.
        EXPECT_TRUE(lines.last().contains(QStringLiteral("\"text\":\"") + u(c.shown) + u'"')) << r.out.toStdString();
        EXPECT_EQ(r.out.contains(u("Zugriff auf die Registrierungsdatenbank verweigert")), c.denied) << r.out.toStdString();
        // The file is created only when the write could reach SQLite.
        EXPECT_EQ(QFile::exists(dbFile()), !c.denied);
    }
}

// ResolveRegistryRoot returns the root and strips a recognised abbreviation from the path in
// place. The code is one letter compared without case, and anything else falls back to
// HKEY_CLASSES_ROOT. An abbreviation counts only when it is followed by a backslash, matches
// without case and overrides the code; "HKCU" is not one of them.
TEST_F(RegistryCommandsTest, RootsFromCodesAndAbbreviations) {
    struct Case {
        const char* code;
        const char* path;
        RegRoot root;
        const char* rest;
    } cases[] = {
        {"U", "Software", RegRoot::CurrentUser, "Software"},
        {"m", "Software", RegRoot::LocalMachine, "Software"},
        {"S", "x", RegRoot::Users, "x"},
        {"c", "x", RegRoot::CurrentConfig, "x"},
        {"D", "x", RegRoot::DynData, "x"},
        {"R", "x", RegRoot::ClassesRoot, "x"},
        {"UW", "x", RegRoot::ClassesRoot, "x"},     // the code is compared as a whole
        {"", "x", RegRoot::ClassesRoot, "x"},
        {"U", "hlm\\Software", RegRoot::LocalMachine, "Software"},
        {"M", "HcU\\", RegRoot::CurrentUser, ""},
        {"U", "HKU\\.DEFAULT", RegRoot::Users, ".DEFAULT"},
        {"U", "HCC\\a", RegRoot::CurrentConfig, "a"},
        {"U", "HDD\\a", RegRoot::DynData, "a"},
        {"U", "HCR\\.txt", RegRoot::ClassesRoot, ".txt"},
        {"U", "HCU", RegRoot::CurrentUser, "HCU"},   // no backslash, no abbreviation
        {"U", "HKCU\\x", RegRoot::CurrentUser, "HKCU\\x"},
    };
    for (const Case& c : cases) {
        QString path = u(c.path);
        EXPECT_EQ(ResolveRegistryRoot(u(c.code), path), c.root) << c.code << " " << c.path;
        EXPECT_EQ(path, u(c.rest)) << c.code << " " << c.path;
    }
}

// The cursors walk one key by index. Subkeys come in case-insensitive order, so "A" comes before
// "b". Values come in the order they were written, with the default value named "(Standard)".
TEST_F(RegistryCommandsTest, CursorsWalkSubkeysAndValuesAndStartOver) {
    auto rt = makeRuntime();
    RegistryStore& store = registryStore(*rt);
    const QString longName(300, u'N');
    ASSERT_TRUE(store.write(RegRoot::CurrentUser, u("Liste"), QString(), RegValue::string(u("Standard"))));
    ASSERT_TRUE(store.write(RegRoot::CurrentUser, u("Liste"), u("Zahl"), RegValue::dword(-5)));
    ASSERT_TRUE(store.write(RegRoot::CurrentUser, u("Liste"), longName, RegValue::string(QString(1000, u'd'))));
    ASSERT_TRUE(store.write(RegRoot::CurrentUser, u("Liste"), u("Bin"), RegValue::binary("\x01\xFF")));
    ASSERT_TRUE(store.createKey(RegRoot::CurrentUser, u("Liste\\b")));
    ASSERT_TRUE(store.createKey(RegRoot::CurrentUser, u("Liste\\A")));

    // The cursor stores the path with a trailing backslash appended, as the check on keys.path
    // shows.
    RegistryCursor keys = StartRegistryEnumeration(u("HCU\\Liste"), true);
    EXPECT_EQ(keys.root, RegRoot::CurrentUser);
    EXPECT_EQ(keys.path, u("Liste\\"));
    // After the last entry the cursor returns an empty name and resets index to 0, so the second
    // pass yields the same names.
    for (int pass = 0; pass < 2; ++pass) {   // the end starts over
        EXPECT_EQ(NextRegistrySubkey(*rt, keys), u("A"));
        EXPECT_EQ(NextRegistrySubkey(*rt, keys), u("b"));
        EXPECT_EQ(NextRegistrySubkey(*rt, keys), QString());
        EXPECT_EQ(keys.index, 0);
    }

    RegistryCursor values = StartRegistryEnumeration(u("hcu\\Liste"), false);
    struct Step {
        QString name;
        QString data;
        int type;
    } steps[] = {
        {u("(Standard)"), u("Standard"), 1},
        {u("Zahl"), u("-5"), 4},
        {longName, QString(1000, u'd'), 1},   // nothing ends early for its length
        {u("Bin"), u("\x01ÿ"), 3},
        {QString(), QString(), 0},
    };
    // Each call fills data and type on the cursor besides returning the name. The final step
    // expects all three empty or zero.
    for (const Step& s : steps) {
        EXPECT_EQ(NextRegistryValue(*rt, values), s.name);
        EXPECT_EQ(values.data, s.data);
        EXPECT_EQ(values.type, s.type);
    }
    EXPECT_EQ(values.index, 0);

    // A path without abbreviation is its own root code: HKEY_CLASSES_ROOT.
    RegistryCursor other = StartRegistryEnumeration(u("Liste"), true);
    EXPECT_EQ(other.root, RegRoot::ClassesRoot);
    EXPECT_EQ(NextRegistrySubkey(*rt, other), QString());
}

}  // namespace
}  // namespace brenko::test
