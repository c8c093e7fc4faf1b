// Virtual-key codes of Qt keys and the key-state record.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/Keys.h"
#include "platform/gui/QtWindowSystem.h"

namespace brenko {
namespace {

// The keypad flag changes the code: keypad 5 is 101 and keypad plus 107, but main plus is 187.
// Return and Enter both give 13, Key_unknown gives 0, and Key_Exclam gives 49.
TEST(KeysTest, CodesOfQtKeys) {
    struct Case {
        int qt;
        bool keypad;
        int vk;
    };
    const Case cases[] = {
        {Qt::Key_A, false, 65},        {Qt::Key_Z, false, 90},          {Qt::Key_0, false, 48},
        {Qt::Key_5, true, 101},        {Qt::Key_Plus, true, 107},       {Qt::Key_Plus, false, 187},
        {Qt::Key_F1, false, 112},      {Qt::Key_F12, false, 123},       {Qt::Key_Return, false, 13},
        {Qt::Key_Enter, false, 13},    {Qt::Key_Escape, false, 27},     {Qt::Key_Left, false, 37},
        {Qt::Key_Delete, false, 46},   {Qt::Key_Shift, false, 16},      {Qt::Key_Control, false, 17},
        {Qt::Key_Alt, false, 18},      {Qt::Key_Exclam, false, 49},     {Qt::Key_Adiaeresis, false, 222},
        {Qt::Key_ssharp, false, 219},  {Qt::Key_Space, false, 32},      {Qt::Key_unknown, false, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromQt(c.qt, c.keypad), c.vk) << std::hex << c.qt;
    // Named keys and letters go back to the Qt key they came from.
    for (int vk : {8, 9, 13, 27, 32, 37, 40, 46, 65, 90, 48, 112, 123})
        EXPECT_EQ(VirtualKeyFromQt(QtKeyFromVirtualKey(vk)), vk) << vk;
}

TEST(KeysTest, RecordOfPressesAndKeysDown) {
    KeyState k;
    // keyDown both marks the key as held and records a press together with its modifiers.
    k.keyDown(kVkShift, kModShift);
    k.keyDown(65, kModShift);
    EXPECT_EQ(k.modifiersDown(), kModShift);
    EXPECT_EQ(k.lowestDown(), kVkShift);
    EXPECT_TRUE(k.anyDown(kModShift));
    EXPECT_FALSE(k.anyDown(0));
    // The argument filters the held keys: 0 matches none, -1 any.
    EXPECT_TRUE(k.anyDown(-1));
    // A press is seen by the first test of its key only, with its modifiers.
    EXPECT_FALSE(k.testPressed(65, 0));
    k.keyDown(65, 0);
    k.keyDown(65, kModShift);
    EXPECT_TRUE(k.testPressed(65, 0));
    EXPECT_FALSE(k.testPressed(65, -1));
    k.keyDown(65, kModShift | kModControl);
    EXPECT_TRUE(k.testPressed(65, -1));
    EXPECT_FALSE(k.testPressed(65, 8));
    k.keyUp(65);
    k.keyUp(kVkShift);
    EXPECT_EQ(k.lowestDown(), 0);
    k.keyDown(66, 0);
    // releaseAll clears the held state but keeps the pending press of 66 for testPressed.
    k.releaseAll();   // our windows lost the keyboard
    EXPECT_FALSE(k.isDown(66));
    EXPECT_TRUE(k.testPressed(66, 0));
}

// The filter made by makeQtWindowSystem is kept in windowSystem for the whole test. Events sent to
// a bare QWindow reach k: F5 shows up as 116, and the press keeps its Ctrl modifier after the
// release.
TEST(KeysTest, TheWindowSystemFilterCountsWindowEvents) {
    KeyState k;
    auto windowSystem = makeQtWindowSystem(k);
    QWindow w;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::ControlModifier);
    QCoreApplication::sendEvent(&w, &press);
    EXPECT_TRUE(k.isDown(116));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &release);
    EXPECT_FALSE(k.isDown(116));
    EXPECT_TRUE(k.testPressed(116, kModControl));
}

}  // namespace
}  // namespace brenko
