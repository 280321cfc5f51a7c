#pragma once
// TAboutForm: the About box ("About Varnel"): the program's
// name and title, the fixed version text, the notices, two link labels
// (the maker's web site and a mail link) and the default button "Ok",
// which closes it with the OK result. Its size is fixed: the designed
// 262 x 291, or more where its text needs more (a larger font); a change
// of a font or text fits it again. Created by the main window's "About
// Varnel..." command with the main window as parent, run modally and
// destroyed when it returns; it owns its controls.
#include <QDialog>

class QLabel;
class QPushButton;
class TKWURLLabel;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* Parent = nullptr);

    // The designed size, the least the box takes.
    static constexpr int DesignedWidth = 262;
    static constexpr int DesignedHeight = 291;

    QLabel* ProductName = nullptr;
    QLabel* ProductTitle = nullptr;
    QLabel* FileVersion = nullptr;
    QLabel* TermsNotice = nullptr;
    QLabel* UpdatesNotice = nullptr;
    QLabel* CopyrightNotice = nullptr;
    TKWURLLabel* KWURLLabel1 = nullptr;
    TKWURLLabel* KWURLLabel2 = nullptr;
    QPushButton* OkButton = nullptr;

protected:
    // A layout request (a label's text or font changed) fits the box again.
    bool event(QEvent* Event) override;

private:
    // Fixes the size at what the layout needs, never below the design.
    void FitToText();
};
