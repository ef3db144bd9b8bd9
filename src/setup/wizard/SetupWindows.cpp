/*
 * Builds setup's windows in Qt: a drawn program picture, the startup and progress dialogs, and the
 * five-page wizard. Each wizard page creates its widgets and stores them through references into
 * InstallSheet's members, so Choices can read the fields after Finish without asking the pages.
 * The welcome page also calls the destination check when the user leaves it. ProgressDialog is an
 * InstallObserver: every update processes pending non-input events, so the window repaints between
 * the install run's steps.
 */
#include "setup/wizard/SetupWindows.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "qt/QtText.h"

namespace folio::setup {

namespace {

// The program's icon: a box with an arrow going into it.
QPixmap BoxPicture(QSize size, qreal dpr, bool done) {
    // The pixmap holds size times the device pixel ratio in pixels while drawing in size units, so
    // it stays sharp on high-DPI screens; for example, 150x300 at ratio 2 is 300x600 pixels.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(20, 60, 130));
    sky.setColorAt(1, QColor(60, 120, 200));
    p.fillRect(QRectF(0, 0, w, h), sky);
    // A lark above a box.
    const QRectF box(w * 0.2, h * 0.55, w * 0.6, h * 0.3);
    p.setPen(QPen(QColor(40, 30, 20), 2));
    p.setBrush(QColor(210, 170, 110));
    p.drawRect(box);
    // Two slanted lines from the box's top corners draw its open flaps.
    p.drawLine(box.topLeft(), QPointF(box.left() - w * 0.08, box.top() - h * 0.08));
    p.drawLine(box.topRight(), QPointF(box.right() + w * 0.08, box.top() - h * 0.08));
    // A green tick when done, otherwise a white arrow down into the box. The pen width scales with
    // the width: 9 units for the 150-wide watermark.
    p.setPen(QPen(done ? QColor(40, 170, 60) : QColor(255, 255, 255), w * 0.06, Qt::SolidLine,
                  Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);  // the tick and the arrow are lines only
    if (done) {
        QPainterPath tick;
        tick.moveTo(w * 0.35, h * 0.35);
        tick.lineTo(w * 0.47, h * 0.47);
        tick.lineTo(w * 0.68, h * 0.18);
        p.drawPath(tick);
    } else {
        p.drawLine(QPointF(w * 0.5, h * 0.12), QPointF(w * 0.5, h * 0.48));
        p.drawLine(QPointF(w * 0.38, h * 0.36), QPointF(w * 0.5, h * 0.48));
        p.drawLine(QPointF(w * 0.62, h * 0.36), QPointF(w * 0.5, h * 0.48));
    }
    // The caption is drawn only on pictures at least 100 high, such as the 300-high watermark, and
    // never on the 16 to 48 icon sizes.
    if (h >= 100) {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(static_cast<int>(h * 0.06));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, h * 0.88, w, h * 0.1), Qt::AlignCenter,
                   QStringLiteral("Lark Install"));
    }
    return pixmap;
}

QIcon SetupIcon() {
    QIcon icon;
    for (const int s : {16, 32, 48}) icon.addPixmap(BoxPicture(QSize(s, s), 1.0, false));
    return icon;
}

QLabel* Text(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

class WelcomePage final : public QWizardPage {
  public:
    // `dest` refers to the sheet's own pointer: the page sets it here and keeps the reference, so
    // the page and InstallSheet::Choices use the same field.
    WelcomePage(const WizardDefaults& d, QLineEdit*& dest,
                std::function<bool(const std::string&)> acceptDest)
        : dest_(dest), acceptDest_(std::move(acceptDest)) {
        setTitle(QStringLiteral("Step 1 - Select destination directory"));
        setPixmap(QWizard::WatermarkPixmap,
                  BoxPicture(QSize(150, 300), devicePixelRatioF(), false));
        auto* layout = new QVBoxLayout(this);
        QString welcome = ToQt(d.welcomeText);
        // CRLF pairs are turned into LF before the text goes into the label.
        welcome.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Heard as it reads, as every text of the wizard is.
        layout->addWidget(Text(welcome, this));
        layout->addStretch();
        auto* label = new QLabel(QStringLiteral("Destination Path"), this);
        dest = new QLineEdit(ToQt(d.destDir), this);
        dest->setAccessibleName(label->text());
        label->setBuddy(dest);
        layout->addWidget(label);
        layout->addWidget(dest);
    }
    // Leaving the page: a destination that cannot be used keeps it, with the field selected.
    bool validatePage() override {
        // Without a check, every destination is accepted.
        if (!acceptDest_ || acceptDest_(FromQt(dest_->text()))) return true;
        dest_->setFocus(Qt::OtherFocusReason);
        dest_->selectAll();
        return false;
    }

  private:
    QLineEdit*& dest_;
    std::function<bool(const std::string&)> acceptDest_;
};

class TypePage final : public QWizardPage {
  public:
    explicit TypePage(std::array<QRadioButton*, 3>& types) : types_(types) {
        setTitle(QStringLiteral("Step 2 - Select Installation Type"));
        auto* layout = new QVBoxLayout(this);
        const QString texts[] = {
            QStringLiteral("Typical - This will install the typical modules for this progra,"),
            QStringLiteral(
                "Minimum - This will only install the files neccesary to run this program"),
            QStringLiteral("Custom - This allows you to select the modules to Install")};
        // The order of the buttons matters: Choices reads index 1 as Minimum and 2 as Custom, and
        // nextId reads 2. Typical, at 0, is the one ticked at first.
        for (int i = 0; i < 3; ++i) {
            types[static_cast<std::size_t>(i)] = new QRadioButton(texts[i], this);
            types[static_cast<std::size_t>(i)]->setAccessibleName(texts[i]);
            layout->addWidget(types[static_cast<std::size_t>(i)]);
        }
        types[0]->setChecked(true);
        layout->addStretch();
    }
    // Custom goes on to the modules; the other types jump to the folder.
    int nextId() const override {
        return types_[2]->isChecked() ? InstallSheet::kModules : InstallSheet::kFolder;
    }

  private:
    std::array<QRadioButton*, 3>& types_;
};

class ModulesPage final : public QWizardPage {
  public:
    ModulesPage(const WizardDefaults& d, std::array<QCheckBox*, kModuleBoxes>& boxes) {
        setTitle(QStringLiteral("Step 2 a - Select modules to Install"));
        auto* layout = new QVBoxLayout(this);
        // All kModuleBoxes boxes are made, so Choices can read each of them. Those past the
        // script's modules are hidden and never ticked, so they give a tick of 0.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            boxes[i] = new QCheckBox(this);
            layout->addWidget(boxes[i]);
            if (i < d.moduleNames.size()) {
                boxes[i]->setText(ToQt(d.moduleNames[i]));
                boxes[i]->setAccessibleName(boxes[i]->text());
                boxes[i]->setChecked(BoxTicked(d.ticks[i]));
            } else {
                boxes[i]->hide();
            }
        }
        layout->addStretch();
    }
};

class FolderPage final : public QWizardPage {
  public:
    FolderPage(const WizardDefaults& d, QLineEdit*& folder, QListWidget*& folders) {
        setTitle(QStringLiteral("Step 3 - Select Program Folder"));
        auto* layout = new QVBoxLayout(this);
        auto* prompt = Text(QStringLiteral("Select a name for the Start Menu entry (or Program "
                                           "Folder in Windows NT 3.51)."),
                            this);
        layout->addWidget(prompt);
        // A simple combo box: an edit field over a list that is always open.
        auto* label = new QLabel(QStringLiteral("Folder"), this);
        folder = new QLineEdit(ToQt(d.folderName), this);
        folder->setAccessibleName(label->text());
        label->setBuddy(folder);
        folders = new QListWidget(this);
        folders->setAccessibleName(QStringLiteral("Folders"));
        // Sorted, so the folder names show in order whatever order they came in.
        folders->setSortingEnabled(true);
        for (const std::string& name : d.folders) folders->addItem(ToQt(name));
        folders->sortItems();
        layout->addWidget(label);
        layout->addWidget(folder);
        layout->addWidget(folders, 1);
        // The folder name is selected in the list when an entry matches it.
        const QList<QListWidgetItem*> same =
            folders->findItems(folder->text(), Qt::MatchFixedString);
        // MatchFixedString compares the whole text without regard to case. This runs before the
        // connection below, so selecting the match leaves the name as given in the field.
        if (!same.isEmpty()) folders->setCurrentItem(same.first());
        QLineEdit* edit = folder;
        // Picking a list entry copies its name into the field. An empty text, as when there is no
        // current item, leaves the field alone.
        connect(folders, &QListWidget::currentTextChanged, edit, [edit](const QString& text) {
            if (!text.isEmpty()) edit->setText(text);
        });
        // Tab goes from the field to the list, as in a combo box.
        setTabOrder(folder, folders);
    }
};

class FinishPage final : public QWizardPage {
  public:
    FinishPage() {
        setTitle(QStringLiteral("Finish the installation"));
        setPixmap(QWizard::WatermarkPixmap, BoxPicture(QSize(150, 300), devicePixelRatioF(), true));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(
            Text(QStringLiteral("Lark Install is ready to finish the installation"), this));
        layout->addStretch();
        setFinalPage(true);
    }
};

}  // namespace

StartupDialog::StartupDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Lark Install for Windows95 and NT"));
    setAccessibleName(windowTitle());
    setWindowIcon(SetupIcon());
    auto* icon = new QLabel(this);
    icon->setPixmap(BoxPicture(QSize(48, 48), devicePixelRatioF(), false));
    icon->setAccessibleName(QStringLiteral("Lark Install"));
    auto* text =
        Text(QStringLiteral("Lark Install is initializig and prepering installation"), this);
    text->setMinimumWidth(260);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    // The dialog keeps the size its contents ask for. The text's minimum width of 260 stops it
    // from becoming a tall, narrow column.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

ProgressDialog::ProgressDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Lark Install - Installing"));
    setAccessibleName(windowTitle());
    setWindowIcon(SetupIcon());
    // The two lines are heard as they read: the step and the file being installed.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    file_ = new QLabel(this);
    file_->setObjectName(QStringLiteral("file"));
    progress_ = new QProgressBar(this);
    progress_->setAccessibleName(QStringLiteral("Progress"));
    // A range of 0 to 1 until Range is called, so the bar starts empty rather than as a busy
    // indicator.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    for (QLabel* l : {status_, file_}) {
        l->setTextFormat(Qt::PlainText);
        // Plain text, so a file name is never read as markup. The ignored horizontal size policy
        // means a long path does not widen the dialog.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(progress_);
    layout->addWidget(file_);
    resize(420, sizeHint().height());
}

void ProgressDialog::Repaint() {
    // Handles pending paint and other events but no clicks or keys, so the window updates between
    // steps without the user acting on it mid-step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressDialog::Status(std::string_view text) {
    status_->setText(ToQt(text));
    Repaint();
}

void ProgressDialog::File(std::string_view text) {
    file_->setText(ToQt(text));
    Repaint();
}

void ProgressDialog::Range(int count) {
    // A count of 0 or less becomes 1, since a 0 to 0 range would show a busy bar; Range(0) gives 0
    // to 1, and one Step fills it.
    progress_->setRange(0, std::max(count, 1));
    progress_->setValue(0);
    Repaint();
}

void ProgressDialog::Step() {
    // Clamped at the maximum, so extra Steps leave the bar full.
    progress_->setValue(std::min(progress_->value() + 1, progress_->maximum()));
    Repaint();
}

InstallSheet::InstallSheet(const WizardDefaults& d, QWidget* parent,
                           std::function<bool(const std::string&)> acceptDest)
    : QWizard(parent) {
    setWindowTitle(QStringLiteral("Lark Installation Wizard"));
    setAccessibleName(windowTitle());
    setWindowIcon(SetupIcon());
    setWizardStyle(QWizard::ClassicStyle);
    // The pages fill dest_, types_, boxes_, folder_ and folders_ as they are built. A page without
    // its own nextId goes to the next higher id, so Welcome leads to Type, Modules to Folder and
    // Folder to Finish; TypePage chooses between Modules and Folder.
    setPage(kWelcome, new WelcomePage(d, dest_, std::move(acceptDest)));
    setPage(kType, new TypePage(types_));
    setPage(kModules, new ModulesPage(d, boxes_));
    setPage(kFolder, new FolderPage(d, folder_, folders_));
    setPage(kFinish, new FinishPage);
    setStartId(kWelcome);
    for (const WizardButton b : {BackButton, NextButton, FinishButton, CancelButton}) {
        if (QAbstractButton* button = this->button(b)) {
            // Accessible names are the button texts without the '&' that marks a shortcut key; for
            // example, "&Back" gives "Back".
            button->setAccessibleName(button->text().remove('&').trimmed());
        }
    }
}

InstallChoices InstallSheet::Choices() const {
    InstallChoices c;
    c.destDir = FromQt(dest_->text());
    // Minimum if its button is checked, else Custom if that one is, else Typical.
    c.installType = types_[1]->isChecked() ? kMinimum : types_[2]->isChecked() ? kCustom : kTypical;
    ModuleTicks ticks{};
    static_assert(std::tuple_size_v<ModuleTicks> == std::tuple_size_v<decltype(boxes_)>,
                  "one tick for every module box");
    // Each box gives 1 when ticked and 0 when not, hidden boxes included.
    for (std::size_t i = 0; i < ticks.size(); ++i) ticks[i] = boxes_[i]->isChecked() ? 1 : 0;
    c.ticks = ticks;
    c.folderName = FromQt(folder_->text());
    return c;
}

}  // namespace folio::setup
