// Texts under clipboard formats a script names: the same contract for the
// desktop without a window system and for Qt's clipboard, scripts that
// store and read them beside the plain text, and another program on a real
// X server that reads and writes the same format.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QThread>

#include "platform/Desktop.h"
#include "platform/Text.h"
#include "platform/gui/QtDesktop.h"
#include "tests/support/Harness.h"
#include "tests/support/XServer.h"

namespace brenko::test {
namespace {

// Builds a QString from UTF-8 bytes, so literals with umlauts or emoji in this file become the
// characters they show rather than Latin-1 misreadings.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// The MIME type under which a named format travels on Qt's clipboard; %1 takes the format name as
// spelt, so kMime.arg("Fremd") gives application/x-qt-windows-mime;value="Fremd".
const QString kMime = QStringLiteral("application/x-qt-windows-mime;value=\"%1\"");

// ---- The desktop's operations ----------------------------------------------

class NamedFormatsTest : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the implementation: true tests the Qt desktop, false the plain Desktop
    // without a window system. Storing empty text first empties the clipboard, so no test sees
    // formats another one left.
    void SetUp() override {
        desktop = GetParam() ? makeQtDesktop() : std::make_unique<Desktop>();
        desktop->setClipboardText(QString());
    }
    std::unique_ptr<Desktop> desktop;
};

// Each name is stored, then stored again in upper case; the second store must return the same
// number, so names match without regard to case. Afterwards every spelling (as given, upper,
// lower) must be found and read back unchanged.
TEST_P(NamedFormatsTest, TextsComeBackUnderAnySpellingOfTheirName) {
    struct Row {
        const char* name;
        QString text;
    };
    // The rows cover CRLF text, an empty text that must still count as present, a character
    // needing a surrogate pair, and 100001 characters under a name outside ASCII.
    const Row rows[] = {
        {"Mein Format", q("Grüße\r\nzwei Zeilen")},
        {"LEER", QString()},                              // stored, but empty
        {"Emoji", q("a\U0001F600b")},                     // a pair of UTF-16 code units
        {"Ü-Format", QString(100000, u'x') + u'!'},       // large, and a name outside ASCII
    };
    for (const Row& r : rows) {
        const int number = desktop->StoreNamedFormat(q(r.name), r.text);
        EXPECT_GE(number, 0xC000) << r.name;
        EXPECT_LE(number, 0xFFFF) << r.name;
        EXPECT_EQ(desktop->StoreNamedFormat(upper(q(r.name)), r.text), number) << r.name;
    }
    for (const Row& r : rows) {
        for (const QString& spelling : {q(r.name), upper(q(r.name)), lower(q(r.name))}) {
            EXPECT_TRUE(desktop->HasNamedFormat(spelling)) << r.name;
            EXPECT_EQ(desktop->ReadNamedFormat(spelling), std::optional<QString>(r.text)) << r.name;
        }
    }
    // A name never stored reads as nullopt, which keeps it apart from the stored but empty "LEER",
    // which reads as an empty string.
    EXPECT_FALSE(desktop->HasNamedFormat(QStringLiteral("Anderes")));
    EXPECT_EQ(desktop->ReadNamedFormat(QStringLiteral("Anderes")), std::nullopt);
}

// Both an empty name and one of 256 characters are refused: the store returns 0 and nothing is
// found later. The 255-character name still gets a nonzero number, which pins the boundary from
// both sides.
TEST_P(NamedFormatsTest, NamesThatCannotBeFormatsGiveNothing) {
    for (const QString& bad : {QString(), QString(256, u'F')}) {
        EXPECT_EQ(desktop->StoreNamedFormat(bad, QStringLiteral("x")), 0) << bad.size();
        EXPECT_FALSE(desktop->HasNamedFormat(bad)) << bad.size();
        EXPECT_EQ(desktop->ReadNamedFormat(bad), std::nullopt) << bad.size();
    }
    EXPECT_NE(desktop->StoreNamedFormat(QString(255, u'F'), QStringLiteral("x")), 0);
    // Two different names must not share a number.
    EXPECT_NE(desktop->formatNumber(QStringLiteral("A")), desktop->formatNumber(QStringLiteral("B")));
}

// Named formats sit beside the plain text: storing them leaves clipboardText alone, and storing
// under "eins" overwrites what "EINS" held.
TEST_P(NamedFormatsTest, PlainTextBesideNamedFormatsAndEmptyingTakesBoth) {
    desktop->setClipboardText(QStringLiteral("Klartext"));
    desktop->StoreNamedFormat(QStringLiteral("EINS"), QStringLiteral("1"));
    desktop->StoreNamedFormat(QStringLiteral("ZWEI"), QStringLiteral("2"));
    desktop->StoreNamedFormat(QStringLiteral("eins"), QStringLiteral("neu"));   // replaces, whatever the spelling
    EXPECT_EQ(desktop->clipboardText(), QStringLiteral("Klartext"));
    EXPECT_EQ(desktop->ReadNamedFormat(QStringLiteral("EINS")), std::optional<QString>(QStringLiteral("neu")));
    EXPECT_EQ(desktop->ReadNamedFormat(QStringLiteral("ZWEI")), std::optional<QString>(QStringLiteral("2")));
    // Putting text on the clipboard empties it first.
    desktop->setClipboardText(QStringLiteral("danach"));
    EXPECT_FALSE(desktop->HasNamedFormat(QStringLiteral("EINS")));
    EXPECT_EQ(desktop->clipboardText(), QStringLiteral("danach"));
}

// Runs every TEST_P twice, with Plain or Qt in the instantiated test's name.
INSTANTIATE_TEST_SUITE_P(Desktops, NamedFormatsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Qt" : "Plain"; });

// toUtf16Le writes each UTF-16 unit low byte first: "A" gives 41 00, "ä" (U+00E4) gives E4 00, "€"
// (U+20AC) gives AC 20. fromUtf16Le drops a trailing odd byte and stops at the first zero unit.
TEST(Utf16LeTest, BytesOfTheWindowSystemsTextForm) {
    EXPECT_EQ(Desktop::toUtf16Le(q("Aä€")), QByteArray("A\0\xE4\0\xAC\x20", 6));
    EXPECT_EQ(Desktop::toUtf16Le(QString()), QByteArray());
    struct Row {
        QByteArray bytes;
        QString text;
    };
    const Row rows[] = {
        {QByteArray("A\0B\0", 4), QStringLiteral("AB")},
        {QByteArray("A\0B", 3), QStringLiteral("A")},         // an odd byte is no character
        {QByteArray("A\0\0\0B\0", 6), QStringLiteral("A")},   // cut at the first zero
        {QByteArray(), QString()},
    };
    for (const Row& r : rows) EXPECT_EQ(Desktop::fromUtf16Le(r.bytes), r.text) << r.bytes.toHex().constData();
}

// ---- Qt's clipboard: the MIME type other Qt programs use -------------------

class QtClipboardFormatsTest : public ::testing::Test {
protected:
    // Both members reach the same application clipboard, so what the test sets through clipboard
    // is what desktop sees, and the other way round.
    std::unique_ptr<Desktop> desktop = makeQtDesktop();
    QClipboard* clipboard = QGuiApplication::clipboard();
};

TEST_F(QtClipboardFormatsTest, StoredAsUtf16LeUnderTheWindowsMimeTypeKeepingTheRest) {
    auto* before = new QMimeData;
    before->setText(QStringLiteral("Klartext"));
    before->setHtml(QStringLiteral("<b>fett</b>"));
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    before->setImageData(picture);
    // The clipboard takes ownership of the QMimeData, so the object made with new is not deleted
    // here.
    clipboard->setMimeData(before);

    // Storing must add one entry, "Grüße" as UTF-16LE (ü gives FC 00, ß gives DF 00, ten bytes in
    // all), and keep the text, HTML and image already there.
    desktop->StoreNamedFormat(QStringLiteral("MEIN FORMAT"), q("Grüße"));
    const QMimeData* m = clipboard->mimeData();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->data(kMime.arg(QStringLiteral("MEIN FORMAT"))), QByteArray("G\0r\0\xFC\0\xDF\0e\0", 10));
    EXPECT_EQ(m->text(), QStringLiteral("Klartext"));
    EXPECT_EQ(m->html(), QStringLiteral("<b>fett</b>"));
    EXPECT_EQ(qvariant_cast<QImage>(m->imageData()).size(), QSize(3, 2));
}

TEST_F(QtClipboardFormatsTest, DataOfAnotherProgramIsReadInAnySpelling) {
    auto* foreign = new QMimeData;
    // Bytes after the first zero unit ("Rest") are dropped, so the format reads as "ok" under any
    // spelling of its name.
    foreign->setData(kMime.arg(QStringLiteral("Fremdes Format")), QByteArray("o\0k\0\0\0Rest", 10));
    // A MIME type whose value lacks its closing quote is not taken as a format named "kaputt".
    foreign->setData(QStringLiteral("application/x-qt-windows-mime;value=\"kaputt"), QByteArray("x\0", 2));
    clipboard->setMimeData(foreign);
    EXPECT_EQ(desktop->ReadNamedFormat(QStringLiteral("FREMDES FORMAT")), std::optional<QString>(QStringLiteral("ok")));
    EXPECT_FALSE(desktop->HasNamedFormat(QStringLiteral("KAPUTT")));
    // Stored again in another spelling, the format is there once.
    desktop->StoreNamedFormat(QStringLiteral("FREMDES FORMAT"), QStringLiteral("neu"));
    // Counts formats ending in Format" in any case; exactly one shows that storing under the upper
    // spelling replaced the foreign entry instead of adding a second.
    int held = 0;
    for (const QString& f : clipboard->mimeData()->formats()) held += f.contains(u"Format\"", Qt::CaseInsensitive);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(desktop->ReadNamedFormat(QStringLiteral("Fremdes Format")), std::optional<QString>(QStringLiteral("neu")));
}

// ---- Scripts ---------------------------------------------------------------

class ClipboardFormatScriptTest : public ScriptTest {};

TEST_F(ClipboardFormatScriptTest, ScriptStoresAndReadsBesideThePlainText) {
    // Another program left a placeholder under a format.
    prepare = [](Runtime& rt) { rt.services.desktop->StoreNamedFormat(QStringLiteral("Roh"), QStringLiteral("[X]")); };
    auto r = run(q(".title T\n"
                   "set X=eingesetzt\n"
                   "set B=[CLIPBOARD ROH];[CLIPBOARD$ ROH]\n"
                   "set CLIPBOARD=Klartext\n"
                   "set CLIPBOARD Mein Format=Grüße ¶[X]\n"
                   "set A=[CLIPBOARD Mein Format];[CLIPBOARD mein format];[CLIPBOARDNICHTLEER MEIN FORMAT];"
                   "[CLIPBOARDNICHTLEER Anderes];[CLIPBOARD Anderes];[CLIPBOARD];[CLIPBOARDNICHTLEER]\n"
                   "set CLIPBOARD=Neu\n"
                   "set C=[CLIPBOARD Mein Format];[CLIPBOARDNICHTLEER Mein Format];[CLIPBOARD]\n"));
    // The plain [CLIPBOARD ROH] expands the variable reference in the stored text, so [X] becomes
    // "eingesetzt".
    EXPECT_EQ(r.var(q("B")), q("eingesetzt;[X]"));   // the "$" form inserts raw
    // "Grüße ¶[X]" comes back as "Grüße \r\neingesetzt" in any spelling; CLIPBOARDNICHTLEER gives
    // -1 for a present format and 0 for an absent one, and an absent format reads as empty.
    EXPECT_EQ(r.var(q("A")), q("Grüße \r\neingesetzt;Grüße \r\neingesetzt;-1;0;;Klartext;-1"));
    EXPECT_EQ(r.var(q("C")), q(";0;Neu"));            // plain text empties the clipboard first
    // Assigning to CLIPBOARD, with or without a format name, goes to the clipboard only and makes
    // no variable.
    for (const char* n : {"CLIPBOARD", "CLIPBOARD MEIN FORMAT"}) EXPECT_FALSE(r.rt->vars.contains(q(n))) << n;
}

// ---- Another program on a real X server ------------------------------------

class XClipboardTest : public ScriptTest {
protected:
    // Skips when Xvfb or xclip is not installed, and fails when Xvfb reports no display.
    void SetUp() override {
        ScriptTest::SetUp();
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xclip_ = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        if (xvfb.isEmpty() || xclip_.isEmpty()) GTEST_SKIP() << "Xvfb and xclip are not installed";
        display_ = StartXvfb(server_, xvfb);
        ASSERT_FALSE(display_.isEmpty()) << "Xvfb did not start";
    }
    void TearDown() override {
        // Stops the runtime, the xclip keeper and the server in that order: terminate, kill after
        // 5 s, then wait again; processes that never ran are skipped.
        for (QProcess* p : {&runtime_, &keeper_, &server_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished(5000);
        }
    }
    QProcessEnvironment onDisplay() const {
        // The inherited environment with DISPLAY pointing at the private server.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        return env;
    }
    // What xclip reads under the target; nothing while nobody offers it.
    std::optional<QByteArray> xclipRead(const QString& target) {
        QProcess p;
        p.setProcessEnvironment(onDisplay());
        p.start(xclip_, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), target,
                         QStringLiteral("-o")});
        // A timeout or a nonzero exit gives nullopt, which is how a target nobody offers shows;
        // otherwise the raw bytes xclip printed.
        if (!p.waitForFinished(10000) || p.exitCode() != 0) return std::nullopt;
        return p.readAllStandardOutput();
    }
    // Waits until a line of the runtime's output holds the text.
    QString waitForLine(const char* text) {
        QElapsedTimer t;
        t.start();
        QString seen;
        // Output is gathered across reads because the text can arrive split. The loop ends early
        // when the runtime exits; on timeout it records a failure with both output streams and
        // still returns what was seen.
        while (t.elapsed() < 15000) {
            runtime_.waitForReadyRead(100);
            seen += QString::fromUtf8(runtime_.readAllStandardOutput());
            if (seen.contains(q(text))) return seen;
            if (runtime_.state() == QProcess::NotRunning) break;
        }
        ADD_FAILURE() << "no line with " << text << " in: " << seen.toStdString()
                      << QString::fromUtf8(runtime_.readAllStandardError()).toStdString();
        return seen;
    }

    QString xclip_, display_;
    QProcess server_, runtime_, keeper_;
};

TEST_F(XClipboardTest, AnotherProgramReadsAndWritesTheSameFormat) {
    // xclip offers a format in another spelling; it keeps the selection
    // until the runtime takes it over.
    writeFile(QStringLiteral("fremd.bin"), QByteArray("v\0o\0n\0 \0x\0c\0l\0i\0p\0", 18));
    keeper_.setProcessEnvironment(onDisplay());
    // xclip -i keeps running to own the clipboard selection, offering the file's bytes under
    // "Fremd".
    keeper_.start(xclip_, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                           kMime.arg(QStringLiteral("Fremd")), QStringLiteral("-i"), path(QStringLiteral("fremd.bin"))});
    ASSERT_TRUE(keeper_.waitForStarted(5000));
    QElapsedTimer t;
    t.start();
    while (!xclipRead(kMime.arg(QStringLiteral("Fremd"))) && t.elapsed() < 10000) QThread::msleep(50);

    const QString script = build(q(".title T\n"
                                   "msg [CLIPBOARD FREMD]/[CLIPBOARDNICHTLEER fremd]\n"
                                   "set CLIPBOARD Eigenes Format=Grüße\n"
                                   "msg gespeichert\n"
                                   "wait E\n"));
    QProcessEnvironment env = processEnvironment(onDisplay());
    // xcb puts the runtime on the private X server rather than the offscreen platform the tests
    // otherwise use.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    runtime_.setProcessEnvironment(env);
    runtime_.setWorkingDirectory(dir_.path());
    runtime_.start(QStringLiteral(BRENKO_BIN), {QStringLiteral("--batch"), script});
    const QString out = waitForLine("gespeichert");
    // The message box is echoed as JSON: "von xclip" is the foreign text read under other
    // spellings, -1 the flag that it is present.
    EXPECT_TRUE(out.contains(q("\"text\":\"von xclip/-1\""))) << out.toStdString();

    // Once the runtime has stored, it owns the selection and serves the new format, asked for here
    // in upper case, as UTF-16LE.
    EXPECT_EQ(xclipRead(kMime.arg(QStringLiteral("EIGENES FORMAT"))), QByteArray("G\0r\0\xFC\0\xDF\0e\0", 10));
    // What the clipboard held before stays, now offered by the runtime.
    EXPECT_EQ(xclipRead(kMime.arg(QStringLiteral("Fremd"))), QByteArray("v\0o\0n\0 \0x\0c\0l\0i\0p\0", 18));
}

}  // namespace
}  // namespace brenko::test
