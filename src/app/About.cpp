/*
 * Builds the fixed-size About box from plain-text labels, two link labels and an OK button that
 * accepts the dialog. Centred gives each label a lookup name, centred top alignment and plain
 * text. The constructor stacks the labels in one vertical layout and centres the link row and the
 * button row between stretches. FitToText fixes the size from the layout's size hint, never below
 * the designed size, and event calls it again after each layout request, so a changed text or font
 * resizes the box.
 */
#include "app/About.h"

#include "kit/KWURLLabel.h"
#include "kit/QtText.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* Centred(const QString& Text, const char* Name, QWidget* Parent)
{
    auto* l = new QLabel(Text, Parent);
    // The object name lets findChild locate the label by that name.
    l->setObjectName(QLatin1String(Name));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Plain text: a '<' or '&' in the text shows as typed and is never read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Takes the font by value, so only the returned copy is made bold, not the label's own font.
QFont Bold(QFont F)
{
    F.setBold(true);
    return F;
}

} // namespace

TAboutForm::TAboutForm(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("AboutForm");
    setWindowTitle("About Varnel");

    ProductName = Centred("Varnel", "ProductName", this);
    ProductName->setFont(QFont("Arial", 14, QFont::Bold));
    ProductTitle = Centred("Firebird Database Documentation", "ProductTitle", this);
    ProductTitle->setFont(Bold(ProductTitle->font()));
    FileVersion = Centred("Version 1.0.11.0", "FileVersion", this);
    TermsNotice = Centred("This program is freeware. You use it\nat your own risk, without any warranty.",
                          "TermsNotice", this);
    UpdatesNotice = Centred("Visit our web site for updates. Please send\nyour suggestions and error reports.",
                            "UpdatesNotice", this);
    CopyrightNotice = Centred(ToQString("Copyright \xC2\xA9 2001-2005\nOstrel\nAll rights reserved."),
                              "CopyrightNotice", this);

    KWURLLabel1 = new TKWURLLabel("www.ostrel.example", this);
    KWURLLabel1->setObjectName("KWURLLabel1");
    KWURLLabel1->SetURL("https://www.ostrel.example/");
    KWURLLabel2 = new TKWURLLabel("varnel@ostrel.example", this);
    KWURLLabel2->setObjectName("KWURLLabel2");
    KWURLLabel2->SetURL("mailto:varnel@ostrel.example");

    OkButton = new QPushButton("Ok", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* links = new QHBoxLayout;
    links->addStretch();
    links->addWidget(KWURLLabel1);
    links->addSpacing(12);
    links->addWidget(KWURLLabel2);
    links->addStretch();
    auto* button = new QHBoxLayout;
    button->addStretch();
    button->addWidget(OkButton);
    button->addStretch();

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(8, 8, 8, 8);
    box->setSpacing(4);
    box->addWidget(ProductName);
    box->addWidget(ProductTitle);
    box->addWidget(FileVersion);
    box->addSpacing(4);
    box->addWidget(TermsNotice);
    box->addWidget(UpdatesNotice);
    box->addWidget(CopyrightNotice);
    box->addLayout(links);
    box->addStretch();
    box->addLayout(button);
    FitToText();
}

void TAboutForm::FitToText()
{
    if (!layout())
        return;
    layout()->invalidate();
    // Invalidating first drops the cached hint, so the size reflects the current texts and fonts;
    // a layout needing 240 x 320 gives 262 x 320.
    setFixedSize(layout()->totalSizeHint().expandedTo(QSize(DesignedWidth, DesignedHeight)));
}

bool TAboutForm::event(QEvent* Event)
{
    // The base handles the event first, so a layout request has been carried out before the box is
    // refitted; its result is returned unchanged.
    const bool done = QDialog::event(Event);
    if (Event->type() == QEvent::LayoutRequest)
        FitToText();
    return done;
}
