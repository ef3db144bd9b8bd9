// What the tests of windows share: answering modal windows from the event loop so that no
// test blocks, recording messages, and screenshots.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/Messages.h"

namespace folio::test {

// Runs `act` on the next modal window that becomes active and is not `except`, once.
void OnNextModal(std::function<void(QWidget*)> act, QWidget* except = nullptr);
// In the next modal window: runs `act`, then presses the visible button `buttonText` (a test
// failure, and the window closed, when there is none).
void AnswerNextDialog(const QString& buttonText, std::function<void(QWidget*)> act = {});
// Answers the next message box with `button` and records its text.
void AnswerNextMessageBox(QMessageBox::StandardButton button, QString* text = nullptr,
                          QWidget* except = nullptr);

// Gives this process settings of its own, named `name` and the process id, and clears them:
// window tests run side by side, and each one clears and reads back what its windows remember.
void UseSettingsOfThisProcess(const QString& name);

// Saves `widget` as build/screenshots/NAME.png.
void SaveScreenshot(QWidget* widget, const std::string& name);

// What a screen reader hears of a window, as QAccessible reports it: every visible label, button
// and labelled field whose accessible name does not contain the text it shows ("Label in
// Name"). A label that shows a value is heard by that value. Returns the offenders.
std::vector<std::string> LabelInNameProblems(QWidget* window);

// Every input control of `dialog` has an accessible name, every label that sits beside a
// field names it as its buddy, and LabelInNameProblems finds nothing. Returns the offenders.
std::vector<std::string> AccessibilityProblems(QWidget* dialog);

// A message sink that records and answers OK.
class RecordingSink final : public MessageSink {
  public:
    MsgAnswer Show(std::string_view text, std::string_view, MsgIcon, MsgButtons) override {
        texts.emplace_back(text);
        return MsgAnswer::Ok;
    }
    void Beep() override { ++beeps; }
    std::vector<std::string> texts;
    int beeps = 0;
};

}  // namespace folio::test
