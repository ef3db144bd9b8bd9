#include "editor/AboutDialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/Pictures.h"
#include "generator/Generator.h"

namespace folio {

namespace {

// The text and accessible name are set directly, so the button reads "OK" rather than whatever
// label the standard button carries; accepted closes the dialog with QDialog::Accepted.
QDialogButtonBox* OkButton(QDialog* dialog) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    box->setCenterButtons(true);
    return box;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Folio32"));
    setAccessibleName(windowTitle());
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(QSize(48, 48)));
    icon->setAccessibleName(QStringLiteral("Folio32 icon"));
    // The program's name and version, joined by one space.
    auto* version = new QLabel(QString::fromLatin1(kGeneratorName), this);
    version->setAlignment(Qt::AlignCenter);
    QFont bold = version->font();
    bold.setBold(true);
    // The name line is 1.2 times the label's usual size: a 9-point font becomes 10.8 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    version->setFont(bold);
    auto* copyright = new QLabel(QString::fromUtf8(kCopyrightLine), this);
    copyright->setAlignment(Qt::AlignCenter);
    auto* description = new QLabel(
        QStringLiteral("Folio32 builds web sites as a tree of pages, sections and links, and "
                       "turns them into HTML pages with text templates.<br><br>Updates are found "
                       "at <a href=\"%1\">%1</a>")
            .arg(QString::fromLatin1(kWebAddress)),
        this);
    description->setWordWrap(true);
    // Rich text is needed for the "<br>" breaks and the link to render; open-external-links makes
    // a click open the address in the system browser.
    description->setTextFormat(Qt::RichText);
    description->setOpenExternalLinks(true);
    // Gives the word-wrapped text a width to wrap to inside the fixed-size layout.
    description->setMinimumWidth(320);

    // The labels are heard by the texts they show (their accessible names are left unset).
    auto* texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(copyright);
    texts->addSpacing(8);
    texts->addWidget(description);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    // Stretch 1 gives the text column all spare width; the icon stays at the top of the row.
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(OkButton(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

OriginDialog::OriginDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Origin of this program"));
    setAccessibleName(windowTitle());
    auto* picture = new QLabel(this);
    picture->setPixmap(OriginPicture(QSize(300, 279), devicePixelRatioF()));
    picture->setFrameShape(QFrame::StyledPanel);
    picture->setAccessibleName(QStringLiteral("A site growing as a tree of pages"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignCenter);
    layout->addWidget(OkButton(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace folio
