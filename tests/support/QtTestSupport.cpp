/*
 * Lets tests answer modal windows without blocking. OnNextModal polls from a timer on the event
 * loop until a visible modal widget other than `except` is active, then runs its action once;
 * AnswerNextMessageBox and AnswerNextDialog build on it, so they are registered before the call
 * that shows the window. QSettings are isolated per process, and screenshots are saved. The
 * accessibility checks compare what each visible label, button and buddy-labelled field shows with
 * what QAccessible reports; AccessibilityProblems also adds unnamed inputs and unlabelled fields.
 */
#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace folio::test {

void OnNextModal(std::function<void(QWidget*)> act, QWidget* except) {
    // The timer is parented to qApp so that it outlives the caller; it polls every 10 ms.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, except] {
        QWidget* modal = QApplication::activeModalWidget();
        // Skips windows that are not shown yet, and the `except` window, e.g. a modal already open
        // whose child is awaited.
        if (!modal || modal == except || !modal->isVisible()) return;
        // Stopping before `act` keeps a nested event loop started by `act` from firing this timer
        // again, so the action runs once.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

void AnswerNextMessageBox(QMessageBox::StandardButton button, QString* text, QWidget* except) {
    OnNextModal(
        [button, text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // A modal that is not a message box is closed so that the test does not hang; `text`
            // is left untouched.
            if (!box) {
                w->close();
                return;
            }
            if (text) *text = box->text();
            box->button(button)->click();
        },
        except);
}

void UseSettingsOfThisProcess(const QString& name) {
    // Test mode moves standard locations to test ones; a name such as "dialogs-4711" gives the
    // default QSettings a store of its own, and clear() drops leftovers.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(
        QStringLiteral("%1-%2").arg(name).arg(QCoreApplication::applicationPid()));
    QSettings().clear();
}

void SaveScreenshot(QWidget* widget, const std::string& name) {
    QDir().mkpath(QStringLiteral(FOLIO32_SCREENSHOT_DIR));
    widget->show();
    // Processing events first lets the widget lay out and paint before it is grabbed.
    QApplication::processEvents();
    widget->grab().save(QStringLiteral(FOLIO32_SCREENSHOT_DIR "/") + QString::fromStdString(name) +
                        QStringLiteral(".png"));
}

namespace {

// A text as it shows: without the markup of rich text and the "&" of a mnemonic.
QString Shown(const QString& text, bool rich) {
    QString shown = text;
    if (rich) shown = QTextDocumentFragment::fromHtml(text).toPlainText();
    // "&&" is a literal ampersand: it is parked as \x01 while each mnemonic "&" is removed, then
    // restored, so "Save && &Quit" shows as "Save & Quit".
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    shown.remove('&');
    shown.replace(QChar(1), QChar('&'));
    // Arrows drawn with "<" and ">" ("< Back", "Next >") are no part of the words.
    shown = shown.simplified();
    while (shown.startsWith('<') || shown.startsWith('>')) shown = shown.mid(1).trimmed();
    while (shown.endsWith('<') || shown.endsWith('>')) shown = shown.chopped(1).trimmed();
    return shown;
}

QString HeardName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    // Without an interface the heard name is empty, which then fails any non-empty shown text.
    return a ? a->text(QAccessible::Name).simplified() : QString();
}

}  // namespace

std::vector<std::string> LabelInNameProblems(QWidget* window) {
    std::vector<std::string> problems;
    // Passes when the shown text is contained, ignoring case, in the heard name, in the set
    // accessibleName, or in the name of any Label relation; otherwise records class, shown and
    // heard text.
    auto check = [&](QWidget* w, const QString& shown) {
        if (shown.isEmpty()) return;
        QString heard = HeardName(w);
        if (heard.contains(shown, Qt::CaseInsensitive)) return;
        // A field on this desktop is heard by its value, and named by the label that labels
        // it (the relation) or by the name it was given.
        if (w->accessibleName().contains(shown, Qt::CaseInsensitive)) return;
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w)) {
            for (const auto& [other, relation] : a->relations(QAccessible::Label)) {
                if (other && other->text(QAccessible::Name).contains(shown, Qt::CaseInsensitive))
                    return;
            }
        }
        {
            problems.push_back(std::string(w->metaObject()->className()) + " showing \"" +
                               shown.toStdString() + "\" is heard as \"" + heard.toStdString() +
                               "\"");
        }
    };
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // An AutoText label is judged rich the way Qt renders it, by Qt::mightBeRichText.
            const bool rich =
                label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            check(w, Shown(label->text(), rich));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            check(w, Shown(button->text(), false));
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                   qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w) ||
                   qobject_cast<QPlainTextEdit*>(w)) {
            // A field is checked against each label whose buddy it is, with a trailing colon
            // dropped ("Name:" gives "Name"); a field with no buddy label is not checked.
            for (QLabel* l : labels) {
                if (l->buddy() != w) continue;
                QString shown = Shown(l->text(), false);
                if (shown.endsWith(':')) shown.chop(1);
                check(w, shown);
            }
        }
    }
    return problems;
}

std::vector<std::string> AccessibilityProblems(QWidget* dialog) {
    std::vector<std::string> problems = LabelInNameProblems(dialog);
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractButton*>(w) || qobject_cast<QPlainTextEdit*>(w);
        // A line edit inside a combo box is the combo's own editor and is skipped, since the combo
        // carries the name; unlike the label check, hidden widgets count too.
        if (input && w->accessibleName().isEmpty() &&
            !qobject_cast<QComboBox*>(w->parentWidget())) {
            problems.push_back(std::string(w->metaObject()->className()) + " without a name");
        }
    }
    // Every edit field and combo is the buddy of a label.
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        const bool field =
            qobject_cast<QComboBox*>(w) ||
            (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()));
        if (!field) continue;
        const bool labelled =
            std::any_of(labels.begin(), labels.end(), [w](QLabel* l) { return l->buddy() == w; });
        // The message uses the accessible name, so a field both unnamed and unlabelled reads " has
        // no label".
        if (!labelled) problems.push_back(w->accessibleName().toStdString() + " has no label");
    }
    return problems;
}

void AnswerNextDialog(const QString& buttonText, std::function<void(QWidget*)> act) {
    OnNextModal([buttonText, act](QWidget* w) {
        // `act` runs first so fields can be filled in before the press; the text must match
        // exactly, including any "&", and only a visible button counts.
        if (act) act(w);
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (b->text() == buttonText && b->isVisible()) {
                b->click();
                return;
            }
        }
        // With no such button the failure is recorded and the window closed, so the blocking call
        // that showed it can return.
        ADD_FAILURE() << "no button " << buttonText.toStdString() << " in "
                      << w->windowTitle().toStdString();
        w->close();
    });
}

}  // namespace folio::test
