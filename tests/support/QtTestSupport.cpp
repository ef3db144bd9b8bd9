#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace folio::test {

void OnNextModal(std::function<void(QWidget*)> act, QWidget* except) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, except] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == except || !modal->isVisible()) return;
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
            if (!box) {
                w->close();
                return;
            }
            if (text) *text = box->text();
            box->button(button)->click();
        },
        except);
}

void SaveScreenshot(QWidget* widget, const std::string& name) {
    QDir().mkpath(QStringLiteral(FOLIO32_SCREENSHOT_DIR));
    widget->show();
    QApplication::processEvents();
    widget->grab().save(QStringLiteral(FOLIO32_SCREENSHOT_DIR "/") + QString::fromStdString(name) +
                        QStringLiteral(".png"));
}

std::vector<std::string> AccessibilityProblems(QWidget* dialog) {
    std::vector<std::string> problems;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractButton*>(w) || qobject_cast<QPlainTextEdit*>(w);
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
        if (!labelled) problems.push_back(w->accessibleName().toStdString() + " has no label");
    }
    return problems;
}

void AnswerNextDialog(const QString& buttonText, std::function<void(QWidget*)> act) {
    OnNextModal([buttonText, act](QWidget* w) {
        if (act) act(w);
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (b->text() == buttonText && b->isVisible()) {
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << buttonText.toStdString() << " in "
                      << w->windowTitle().toStdString();
        w->close();
    });
}

}  // namespace folio::test
