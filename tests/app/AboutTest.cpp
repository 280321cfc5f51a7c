// The About box: what it shows, its links, and the "About Varnel..." command
// that runs it modally with the main window as its parent.
#include "MainFormTestBase.h"
#include "app/About.h"
#include "kit/KWURLLabel.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace varnel::test;

namespace {

// Counts lines by splitting the label text on '\n', so a text without a newline counts as 1 and
// "a\nb" counts as 2; a trailing newline would add an empty line to the count.
int Lines(const QLabel* l) { return static_cast<int>(l->text().split(u'\n').size()); }

// The box is built but never shown, so every check here reads only what construction sets up:
// size, fonts, texts and alignment.
TEST(AboutForm, ShowsNameTitleVersionAndNotices)
{
    TAboutForm about;
    EXPECT_EQ(about.windowTitle(), "About Varnel");
    // The box may grow past its designed size, for example for a larger font, but never shrinks
    // below it; equal minimum and maximum sizes then pin it at whatever size it chose.
    EXPECT_GE(about.width(), TAboutForm::DesignedWidth) << "never below the design";
    EXPECT_GE(about.height(), TAboutForm::DesignedHeight);
    EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "fixed size";
    EXPECT_EQ(about.size(), about.minimumSize());

    EXPECT_EQ(about.ProductName->text(), "Varnel");
    EXPECT_TRUE(about.ProductName->font().bold());
    EXPECT_EQ(about.ProductName->font().family(), "Arial");
    EXPECT_EQ(about.ProductName->font().pointSize(), 14);
    EXPECT_FALSE(about.ProductTitle->text().isEmpty());
    EXPECT_TRUE(about.ProductTitle->font().bold());
    EXPECT_EQ(about.FileVersion->objectName(), "FileVersion");
    EXPECT_EQ(about.FileVersion->text(), "Version 1.0.11.0");
    EXPECT_EQ(Lines(about.TermsNotice), 2);
    EXPECT_EQ(Lines(about.UpdatesNotice), 2);
    EXPECT_EQ(Lines(about.CopyrightNotice), 3);
    EXPECT_TRUE(about.CopyrightNotice->text().contains("Ostrel"));
    // The pattern matches any standalone run of four digits, so it checks that a year is present
    // without tying the test to one year.
    EXPECT_TRUE(about.CopyrightNotice->text().contains(QRegularExpression("\\b\\d{4}\\b"))) << "names the years";
    // Alignment is tested as a bit, so a label may also carry a vertical alignment and still pass.
    for (QLabel* l : {about.ProductName, about.ProductTitle, about.FileVersion, about.TermsNotice,
                      about.UpdatesNotice, about.CopyrightNotice})
        EXPECT_TRUE(l->alignment() & Qt::AlignHCenter) << l->objectName().toStdString();
}

TEST(AboutForm, TwoLinksSideBySideOpenTheWebSiteAndAMail)
{
    TAboutForm about;
    // Shown and exposed first because the side-by-side checks compare real geometry, which the
    // layout settles only once the window is on screen.
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    TKWURLLabel* web = about.KWURLLabel1;
    TKWURLLabel* mail = about.KWURLLabel2;
    EXPECT_EQ(web->objectName(), "KWURLLabel1");
    EXPECT_EQ(mail->objectName(), "KWURLLabel2");
    EXPECT_EQ(web->geometry().top(), mail->geometry().top());
    // A right edge strictly left of the other's left edge means the two links do not overlap and
    // the web link comes first.
    EXPECT_LT(web->geometry().right(), mail->geometry().left());

    std::vector<std::string> opened;
    for (TKWURLLabel* l : {web, mail}) {
        // Each link's opener is replaced with a recorder before the click, so the test captures
        // the URL instead of launching a browser or mail program.
        l->SetOpener([&](const std::string& url) { opened.push_back(url); });
        QTest::mouseClick(l, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[0].starts_with("https://") || opened[0].starts_with("http://")) << opened[0];
    // The web URL must contain the label's visible text; the mail link must be exactly "mailto:"
    // followed by its text.
    EXPECT_NE(opened[0].find(web->text().toStdString()), std::string::npos) << "opens the address it shows";
    EXPECT_EQ(opened[1], "mailto:" + mail->text().toStdString());
}

// Every control inside the box and no label narrower or lower than its text.
void ExpectEverythingFits(const TAboutForm& about)
{
    // Every descendant widget must lie inside the box, and each label must be at least as wide and
    // tall as its size hint, so no text is cut off.
    for (QWidget* w : about.findChildren<QWidget*>()) {
        EXPECT_TRUE(about.rect().contains(w->geometry())) << w->objectName().toStdString();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_GE(l->width(), l->sizeHint().width()) << "clipped: " << l->objectName().toStdString();
            EXPECT_GE(l->height(), l->sizeHint().height()) << "clipped: " << l->objectName().toStdString();
        }
    }
}

TEST(AboutForm, EverythingFitsAtAnyFontSize)
{
    // Zero means the default font is left alone; the other sizes check that the box grows with the
    // font instead of clipping.
    for (int points : {0, 8, 9, 10, 12, 16}) {
        SCOPED_TRACE(points);
        TAboutForm about;
        if (points > 0) {
            QFont f = about.font();
            f.setPointSize(points);
            about.setFont(f); // a font set after the box was made fits it again
        }
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "fixed size";
        EXPECT_GE(about.width(), TAboutForm::DesignedWidth);
        ExpectEverythingFits(about);
    }
}

TEST(AboutForm, DrawnWithTheDesktopsTenPointFont)
{
    // The application-wide font is saved here and restored at the end; the box lives in its own
    // block so it is destroyed before the restore.
    const QFont before = QApplication::font();
    QFont ten = before;
    ten.setPointSize(10);
    QApplication::setFont(ten);
    {
        TAboutForm about;
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        // The notice takes its point size from the application font, so the box sets no fixed size
        // for it.
        EXPECT_EQ(about.TermsNotice->font().pointSize(), 10);
        ExpectEverythingFits(about);
    }
    QApplication::setFont(before);
}

TEST(AboutForm, OkIsTheDefaultButtonAndAccepts)
{
    TAboutForm about;
    EXPECT_EQ(about.OkButton->text(), "Ok");
    EXPECT_TRUE(about.OkButton->isDefault());
    about.show();
    QTest::mouseClick(about.OkButton, Qt::LeftButton);
    // Clicking Ok on a non-modal, shown box sets the result to Accepted and hides it.
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(MainFormTest, AboutCommandRunsTheAboutBoxModallyAndDestroysIt)
{
    Start();
    std::string version;
    // OnModal runs while the scripted dialog service handles the modal call, the only moment the
    // box exists and can be inspected.
    dialogs.OnModal = [&](QDialog& d) {
        auto* about = qobject_cast<TAboutForm*>(&d);
        ASSERT_NE(about, nullptr);
        // The version is copied inside the callback because the box is destroyed once the modal
        // call returns.
        version = about->FileVersion->text().toStdString();
    };
    form->Ui().MenuInfoAbout->trigger();
    ASSERT_EQ(dialogs.Modals.size(), 1u);
    EXPECT_EQ(dialogs.Modals[0].Title, "About Varnel");
    EXPECT_EQ(dialogs.Modals[0].Parent, form.get());
    EXPECT_EQ(version, "Version 1.0.11.0");
    EXPECT_TRUE(form->findChildren<TAboutForm*>().isEmpty()) << "destroyed when it returned";
    EXPECT_TRUE(dialogs.Errors.empty());
    // Showing the About box is not a settings change.
    EXPECT_FALSE(form->SettingsChangedFlag());
}

} // namespace
