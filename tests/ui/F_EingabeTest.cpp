// The input form F_Eingabe as users see it, and the Qt dialog service's
// input path through it.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "ui/F_Eingabe.h"
#include "ui/QtDialogs.h"

namespace brenko {
namespace {

// Acts on the form once it is open (and modal).
void whenOpen(const std::function<void(F_Eingabe&)>& act) {
    // A zero-delay single shot runs only once the event loop turns, which happens inside the
    // blocking modal call, so the action must be queued before that call.
    QTimer::singleShot(0, [act] {
        auto* form = dynamic_cast<F_Eingabe*>(QApplication::activeModalWidget());
        // A failed ASSERT here only leaves the lambda, so the dialog stays open and the test does
        // not end at this point.
        ASSERT_NE(form, nullptr);
        act(*form);
    });
}

TEST(F_EingabeTest, OkCancelAndClose) {
    F_Eingabe form;
    EXPECT_EQ(form.B_OK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(form.B_Abbruch->text(), QStringLiteral("&Abbrechen"));
    EXPECT_TRUE(form.B_OK->isDefault());

    QString selected;
    whenOpen([&](F_Eingabe& f) {
        selected = f.Text1->selectedText();
        f.Text1->setText(QStringLiteral("Neu"));
        f.B_OK->click();
    });
    // An empty title falls back to "Eingabe", and the CR LF in the prompt shows as one line break.
    TextAnswer ok = form.ask(QString(), QStringLiteral("Name?\r\nzweite Zeile"), QStringLiteral("Alt"), false);
    EXPECT_TRUE(ok.confirmed);
    EXPECT_EQ(ok.text, QStringLiteral("Neu"));
    EXPECT_EQ(selected, QStringLiteral("Alt"));   // the whole default text is selected
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Eingabe"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Name?\nzweite Zeile"));

    whenOpen([](F_Eingabe& f) { f.B_Abbruch->click(); });
    // The last argument set to true switches the field to password echo.
    EXPECT_FALSE(form.ask(QStringLiteral("Titel"), QString(), QStringLiteral("x"), true).confirmed);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Titel"));
    EXPECT_EQ(form.Text1->echoMode(), QLineEdit::Password);

    // Closing the window without a button counts as not confirmed.
    whenOpen([](F_Eingabe& f) { f.close(); });
    EXPECT_FALSE(form.ask(QString(), QString(), QString(), false).confirmed);
}

TEST(F_EingabeTest, QtDialogsAskThroughTheForm) {
    auto dialogs = makeQtDialogs();
    // The service's input must open an F_Eingabe for the cast in whenOpen to find it.
    whenOpen([](F_Eingabe& f) {
        f.Text1->setText(QStringLiteral("~~"));
        f.B_OK->click();
    });
    InputRequest req;
    req.title = QStringLiteral("Eingabe");
    req.prompt = QStringLiteral("Wert?");
    TextAnswer a = dialogs->input(req);
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.text, QStringLiteral("~~"));
}

}  // namespace
}  // namespace brenko
