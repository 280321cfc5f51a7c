#pragma once
// TDialogs on Qt's own modal dialogs (QFileDialog, QMessageBox). Does not
// own the parent window.
#include "app/Dialogs.h"

class QWidget;

class TQtDialogs : public TDialogs {
public:
    explicit TQtDialogs(QWidget* Parent = nullptr) : FParent(Parent) {}
    void SetParent(QWidget* Parent) { FParent = Parent; }

    bool Execute(TFileDialog& Dialog) override;
    TMsgResult MessageBox(const std::string& Text, const std::string& Caption, TMsgButtons Buttons,
                          TMsgIcon Icon) override;
    void ShowError(const std::string& Message) override;
    bool Login(varnel::db::TIB_Connection& Connection) override;
    int RunModal(QDialog& Dialog) override;

private:
    QWidget* FParent;
};

// The Qt name filter of a filter entry: the description without its own
// "(...)" part, then the patterns in parentheses ("*.*" matches every file).
class QString;
QString QtNameFilter(const TFileFilter& Filter);
