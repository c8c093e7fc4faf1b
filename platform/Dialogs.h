// Every message box and dialog of the runtime goes through one DialogService,
// so that unattended runs and tests answer them the same way users do. The
// real dialogs are ui/QtDialogs.h; this layer needs no widgets.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace brenko {

// Button sets and answers carry the classic numbers because scripts see them.
enum class Buttons { Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class Icon { None = 0, Error = 16, Question = 32, Warning = 48, Information = 64 };
enum Answer { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

struct MessageRequest {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    int defaultButton = 0;     // 0 first, 1 second, 2 third
    bool systemModal = false;
};

// One answer of a dialog other than a message box: the text and whether the
// user confirmed (a confirmed empty text differs from a cancel).
struct TextAnswer {
    bool confirmed = false;
    QString text;
};

struct InputRequest {
    QString kind = QStringLiteral("input");  // input, file, directory, font, colour, ...
    QString title;
    QString prompt;
    QString defaultText;
    bool password = false;                   // every character shows as "*"
};

// Shows the default arrow pointer while a box or dialog is open and the
// previous pointer again afterwards (nothing without a GUI application).
class DefaultPointer {
public:
    DefaultPointer();
    ~DefaultPointer();
    DefaultPointer(const DefaultPointer&) = delete;
    DefaultPointer& operator=(const DefaultPointer&) = delete;

private:
    bool set_ = false;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual int message(const MessageRequest& req) = 0;
    virtual TextAnswer input(const InputRequest& req) = 0;
    // A notice that needs no answer (status window texts and the like).
    virtual void notify(const QString& kind, const QString& text) {}
};

// The answers of a button set, in the order of its buttons.
std::vector<int> answersOf(Buttons b);
int defaultAnswer(const MessageRequest& req);
const char* buttonsName(Buttons b);
const char* iconName(Icon i);
QString jsonQuote(const QString& s);

// Parsed --answer list: button numbers, "text:..." or "cancel".
struct AnswerItem {
    enum Kind { Button, Text, Cancel } kind = Button;
    int button = 0;
    QString text;
};
// Returns nothing when the list is malformed.
std::optional<std::vector<AnswerItem>> parseAnswerList(const QString& list);

// Unattended mode: every dialog is one JSON line on the output and is
// answered at once from the answer list, then by its default.
class BatchDialogs : public DialogService {
public:
    explicit BatchDialogs(std::vector<AnswerItem> answers, std::FILE* out = stdout);
    int message(const MessageRequest& req) override;
    TextAnswer input(const InputRequest& req) override;
    void notify(const QString& kind, const QString& text) override;
    // Lines written so far (tests read them without parsing stdout).
    const QStringList& log() const { return log_; }

private:
    std::optional<AnswerItem> next();
    void emit(const QString& line);
    std::vector<AnswerItem> answers_;
    size_t pos_ = 0;
    std::FILE* out_;
    QStringList log_;
};

}  // namespace brenko
