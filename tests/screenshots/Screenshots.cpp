// varnel-screenshots DATABASE FOLDER: the main window connected to
// DATABASE, a row picked on each object list, and pictures written to
// FOLDER as PNG files: each of the pages "Tables", "Views", "Procedures"
// and "HTML settings" at the designed size and maximised, the Tables page
// with a filter typed and a description edit pending, and the About box
// drawn with a 10 pt font. Run by scripts/screenshots.sh under Xvfb, to
// look at the window as a person would.
#include "app/About.h"
#include "app/MainForm.h"
#include "app/ObjectLists.h"
#include "guisupport/ScriptedDialogs.h"
#include "ui/IB_Grid.h"
#include "ui/IB_Memo.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <string>

namespace {

void Settle()
{
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    QTest::qWait(50);
}

// Selects the row-th row of a list (when it has that many), as a click would.
void Pick(varnel::ui::TIB_Grid* grid, int row)
{
    if (grid->model()->rowCount() > row)
        grid->setCurrentIndex(grid->model()->index(row, 0));
    Settle();
}

bool Save(QWidget& Widget, const char* Folder, const char* Name)
{
    const QString file = QString::fromLocal8Bit(Folder) + "/" + Name + ".png";
    if (!Widget.grab().save(file)) {
        std::fprintf(stderr, "varnel-screenshots: could not write %s\n", file.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s\n", file.toLocal8Bit().constData());
    return true;
}

// Maximised as a window manager would; without one (a bare X server) the
// window takes the screen's available area itself.
void Maximise(QWidget& Window)
{
    Window.showMaximized();
    Settle();
    if (!Window.isMaximized() || Window.size() == QSize(693, 614))
        Window.setGeometry(Window.screen()->availableGeometry());
    Settle();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: varnel-screenshots DATABASE FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    varnel::test::ScriptedDialogs dialogs;
    TMainForm form(dialogs);
    form.show();
    Settle();
    const TMainFormLayout& ui = form.Ui();
    ui.DbPathEdit->setText(QString::fromLocal8Bit(argv[1]));
    dialogs.AnswerLogin("SYSDBA", "");
    ui.LoginButton->click();
    Settle();
    if (form.ConnectedState() != 1) {
        for (const std::string& e : dialogs.Errors)
            std::fprintf(stderr, "varnel-screenshots: %s\n", e.c_str());
        return 1;
    }
    Pick(ui.TableGrid, 1);
    Pick(ui.IB_Grid2, 1);
    Pick(ui.ViewGrid, 0);
    Pick(ui.IB_Grid6, 1);
    Pick(ui.ProcedureGrid, 0);
    Pick(ui.IB_Grid4, 0);
    const char* names[] = {"1-tables", "2-views", "3-procedures", "4-html-settings"};
    for (int page = 0; page < 4; ++page) {
        ui.MainPageControl->setCurrentIndex(page);
        Settle();
        if (!Save(form, argv[2], names[page]))
            return 1;
    }
    Maximise(form);
    for (int page = 0; page < 4; ++page) {
        ui.MainPageControl->setCurrentIndex(page);
        Settle();
        if (!Save(form, argv[2], (std::string(names[page]) + "-maximised").c_str()))
            return 1;
    }
    form.showNormal();
    form.resize(693, 614);
    Settle();

    // A filter typed into the table list, and a description edit pending.
    ui.MainPageControl->setCurrentIndex(0);
    ui.TableFilter->setText("o");
    QTest::keyClick(ui.TableFilter, Qt::Key_Return);
    Settle();
    ui.IB_Memo1->setFocus();
    QTest::keyClicks(ui.IB_Memo1, "Edited ");
    Settle();
    if (!Save(form, argv[2], "5-tables-filter-and-pending-edit"))
        return 1;
    ui.IB_Memo1->Revert();

    QFont ten = QApplication::font();
    ten.setPointSize(10);
    QApplication::setFont(ten);
    TAboutForm about(&form);
    about.show();
    Settle();
    const bool saved = Save(about, argv[2], "6-about-10pt");
    about.close();
    return saved ? 0 : 1;
}
