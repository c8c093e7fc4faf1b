// Command 20: the key notation, and keystrokes into a window of our own.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QLineEdit>
#include <QWindow>

#include "core/SendKeys.h"
#include "platform/Keys.h"
#include "tests/core/WaitTestSupport.h"

namespace brenko::test {
namespace {

// A stroke for one character: VirtualKeyFromChar supplies the key, and the character is kept.
// Modifier bits are narrowed to uint8_t.
KeyStroke ch(char16_t c, int mods = 0) { return KeyStroke{VirtualKeyFromChar(QChar(c)), QChar(c), uint8_t(mods)}; }
// A stroke with only a virtual key and an empty QChar, as the notation gives for braced names and
// line breaks.
KeyStroke named(int vk, int mods = 0) { return KeyStroke{vk, QChar(), uint8_t(mods)}; }

TEST(SendKeysNotation, ValidTexts) {
    struct Case {
        const char16_t* text;
        std::vector<KeyStroke> keys;
    };
    // Traced examples: "^(ab)c" applies Control to a and b only; "\r\n" gives one stroke of key
    // 13, as does a lone "\n"; "{LEFT 3}" gives three strokes of 37; "{x 0}" gives none; "{ }{}
    // 2}" gives a space and two closing braces.
    const Case cases[] = {
        {u"aB1", {ch('a'), ch('B'), ch('1')}},
        {u"+a^b%c", {ch('a', kModShift), ch('b', kModControl), ch('c', kModAlt)}},
        {u"+^x", {ch('x', kModShift | kModControl)}},
        {u"^(ab)c", {ch('a', kModControl), ch('b', kModControl), ch('c')}},
        {u"+(a%(b))", {ch('a', kModShift), ch('b', kModShift | kModAlt)}},
        {u"~", {named(13)}},
        {u"a\r\nb\n", {ch('a'), named(13), ch('b'), named(13)}},
        {u"{ENTER}{tab}{F12}{Esc}{bs}", {named(13), named(9), named(123), named(27), named(8)}},
        {u"{LEFT 3}", {named(37), named(37), named(37)}},
        {u"+{HOME}", {named(36, kModShift)}},
        {u"{a 2}{x 0}", {ch('a'), ch('a')}},
        {u"{+}{^}{%}{~}{(}{)}{{}{}}", {ch('+'), ch('^'), ch('%'), ch('~'), ch('('), ch(')'), ch('{'), ch('}')}},
        {u"{ }{} 2}", {ch(' '), ch('}'), ch('}')}},
        {u"ä ß", {ch(u'ä'), ch(' '), ch(u'ß')}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        KeyParse p = ParseKeyText(text);
        EXPECT_TRUE(p.error.isEmpty()) << text.toStdString() << ": " << p.error.toStdString();
        EXPECT_EQ(p.strokes, c.keys) << text.toStdString();
    }
}

TEST(SendKeysNotation, InvalidTexts) {
    // Each text must give an error and no strokes at all, so no partly parsed prefix can be sent.
    // For example, "a}b" keeps nothing of the leading "a", and the repeat counts 10001 and -1 are
    // both refused.
    for (const char* text : {"{FOO}", "{ENTER", "a)", "(a", "abc+", "a}b", "{a 10001}", "{a -1}", "{F25}", "%"}) {
        KeyParse p = ParseKeyText(QString::fromUtf8(text));
        EXPECT_FALSE(p.error.isEmpty()) << text;
        EXPECT_TRUE(p.strokes.empty()) << text;
    }
}

class SendKeysTest : public WaitingScriptTest {
protected:
    // Key delivery goes to the focus window. The test therefore waits until the edit's window
    // really has focus, and ASSERT in SetUp stops the test if it never gets it.
    void SetUp() override {
        WaitingScriptTest::SetUp();
        edit_ = std::make_unique<QLineEdit>();
        edit_->setWindowTitle(QStringLiteral("Eingabefenster"));
        edit_->show();
        edit_->activateWindow();
        ASSERT_TRUE(pumpUntil([&] { return QGuiApplication::focusWindow() == edit_->windowHandle(); }))
            << "the window did not become active";
    }
    void TearDown() override { edit_.reset(); }
    std::unique_ptr<QLineEdit> edit_;
};

TEST_F(SendKeysTest, KeysReachTheFocusWidgetAndTheKeyRecord) {
    // Runs once without options and once with "|W". In both cases "Hallo{LEFT 2}+a~" must leave
    // "HalAlo": the cursor moves two places left, Shift+a inserts "A" before "lo", and the closing
    // ~ fires returnPressed.
    for (const char* options : {"", "|W"}) {
        edit_->clear();
        bool entered = false;
        auto c = QObject::connect(edit_.get(), &QLineEdit::returnPressed, [&] { entered = true; });
        auto r = start(QStringLiteral(".title T\nkeys Hallo{LEFT 2}+a~%1\n").arg(QString::fromUtf8(options)));
        EXPECT_EQ(r.status, 7);
        // Without "|W" the keys are still queued when the script ends, so events are pumped for 50
        // ms before the edit is checked.
        if (!*options) pumpFor(50);   // queued keys are handled with the next messages
        EXPECT_EQ(edit_->text(), QStringLiteral("HalAlo")) << options;
        EXPECT_TRUE(entered) << options;
        QObject::disconnect(c);
        KeyState& keys = r.rt->services.keys;
        // The record: presses with their modifiers, nothing held afterwards.
        EXPECT_TRUE(keys.testPressed(72, kModShift)) << options;   // "H" is typed with Shift
        EXPECT_TRUE(keys.testPressed(65, kModShift)) << options;   // "+a"
        EXPECT_TRUE(keys.testPressed(37, 0)) << options;
        EXPECT_TRUE(keys.testPressed(kVkReturn, 0)) << options;
        // testPressed consumes the press it reports: the same question asked twice answers true
        // and then false.
        EXPECT_FALSE(keys.testPressed(kVkReturn, 0)) << options;   // a test forgets the press
        EXPECT_FALSE(keys.testPressed(76, kModShift)) << options;  // "l" went down without Shift
        // Zero means no key is still recorded as held once every stroke has been sent.
        EXPECT_EQ(keys.lowestDown(), 0) << options;
    }
}

TEST_F(SendKeysTest, ForegroundTitleAndKeyWait) {
    // C matches the active window's title; a key wait ends on the sent key.
    EXPECT_EQ(start(QStringLiteral(".title T\nwait C'eingabe*'\nmsg x\n")).status, 7);
    // A status of -1 means the script is still waiting. Shift+Enter must not end a wait for key 13
    // without modifiers; plain Enter then does, and the message after the wait appears.
    auto r = start(QStringLiteral(".title T\nwait Q'0'K'13'\nmsg Enter\n"));
    ASSERT_EQ(r.status, -1);
    r.rt->windowSystem().sendKeys({named(13, kModShift)}, true);
    pumpFor(60);
    EXPECT_FALSE(r.rt->run.ended);
    r.rt->windowSystem().sendKeys({named(13)}, true);
    finish(r);
    EXPECT_EQ(r.messages(), QStringList{"Enter"});
}

TEST_F(SendKeysTest, BadNotationIsReportedAndNothingIsSent) {
    edit_->clear();
    // The dialog is answered with "5". The message names the notation and the unknown key, the
    // script goes on to "weiter", and the edit stays empty because nothing at all was sent.
    auto r = start(QStringLiteral(".title T\nkeys ab{FOO}|W\nmsg weiter\n"), nullptr, QStringLiteral("5"));
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.messages(), (QStringList{"Ungültige Tastenfolge:\r\nab{FOO}\r\nUnbekannte Taste {FOO}", "weiter"}));
    EXPECT_TRUE(r.dialogs[0].contains(u"\"title\":\"Tasten senden\""));
    EXPECT_EQ(edit_->text(), QString());
}

// Notes every key event that reaches it: press or release, key, modifiers
// (as Qt tells them: a modifier key's own press does not carry it yet, its
// release still does), text.
class KeyLog : public QLineEdit {
public:
    QStringList events;

protected:
    // Each entry has four parts: "v" or "^", the Qt key in hexadecimal, the modifier bits with 8
    // added for the keypad, and the text with backspace written as "\b". The event always goes on
    // to QLineEdit, so the logged keys still edit the text.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            events << QStringLiteral("%1 %2 %3 %4")
                          .arg(QChar(e->type() == QEvent::KeyPress ? u'v' : u'^'))
                          .arg(k->key(), 0, 16)
                          .arg(ModifierBits(k->modifiers().toInt()) | (k->modifiers() & Qt::KeypadModifier ? 8 : 0))
                          .arg(QString(k->text()).replace(u'\b', QStringLiteral("\\b")));
        }
        return QLineEdit::event(e);
    }
};

TEST_F(SendKeysTest, DeliveryOptions) {
    // The active window with modifier keys of their own (as KEYS sends), or
    // straight to one widget with the modifiers only carried (as the scripted
    // user types). Upper case brings Shift; keypad keys type their signs.
    struct Case {
        const char* keys;
        bool toTarget, modifierKeys;
        QStringList events;
        const char* text;
    };
    // Traced first case: to the active window with modifier keys, "+a" logs Shift down with
    // modifiers 0, then "A" down and up with Shift (1), then Shift up still carrying 1. Sent
    // straight to the widget, only the two "A" events appear.
    const Case cases[] = {
        {"+a", false, true, {"v 1000020 0 ", "v 41 1 A", "^ 41 1 A", "^ 1000020 1 "}, "A"},
        {"+a", true, false, {"v 41 1 A", "^ 41 1 A"}, "A"},
        {"^b", true, true, {"v 1000021 0 ", "v 42 2 ", "^ 42 2 ", "^ 1000021 2 "}, ""},
        {"C", true, false, {"v 43 1 C", "^ 43 1 C"}, "C"},
        {"{ADD}{MULTIPLY}", true, false, {"v 2b 8 +", "^ 2b 8 +", "v 2a 8 *", "^ 2a 8 *"}, "+*"},
        {"{SUBTRACT}{DIVIDE}", false, true, {"v 2d 8 -", "^ 2d 8 -", "v 2f 8 /", "^ 2f 8 /"}, "-/"},
        {"x{BS}", true, false, {"v 58 0 x", "^ 58 0 x", "v 1000003 0 \\b", "^ 1000003 0 \\b"}, ""},
    };
    // A script that keeps waiting holds the runtime alive while SendKeys is called directly on it
    // for every case.
    auto r = start(QStringLiteral(".title T\nwait E\n"));
    ASSERT_EQ(r.status, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + (c.toTarget ? " to the widget" : " to the active window"));
        KeyLog log;
        log.show();
        log.activateWindow();
        ASSERT_TRUE(pumpUntil([&] { return QGuiApplication::focusWindow() == log.windowHandle(); }));
        const KeyParse p = ParseKeyText(QString::fromUtf8(c.keys));
        ASSERT_TRUE(p.error.isEmpty());
        // A null target sends to whichever window is active; a widget pointer sends straight to
        // that widget.
        QObject* target = c.toTarget ? static_cast<QObject*>(&log) : nullptr;
        EXPECT_EQ(SendKeys(*r.rt, p.strokes, KeyDelivery{target, true, c.modifierKeys}), SendOutcome::OwnWindow);
        EXPECT_EQ(log.events, c.events);
        EXPECT_EQ(log.text(), QString::fromUtf8(c.text));
    }
}

using SendKeysProcessTest = ScriptTest;

TEST_F(SendKeysProcessTest, WithoutAWindowOrDisplayOneWarningAndNothingSent) {
    const QString script = build(QStringLiteral(".title T\nkeys abc\nkeys def|W\nset A=1\n"));
    ProcessResult p = runProcess({QStringLiteral("--batch"), script});
    EXPECT_EQ(p.status, 7);
    // Two "keys" lines run without a window or display, yet the warning appears exactly once. The
    // script still runs to its end.
    EXPECT_EQ(p.err.count(QStringLiteral("keystrokes not sent")), 1) << p.err.toStdString();
}

}  // namespace
}  // namespace brenko::test
