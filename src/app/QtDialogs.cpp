/*
 * Turns the program's dialog requests into Qt's modal dialogs, all parented to FParent. A file
 * dialog description is translated field by field, and the chosen name is written back into it.
 * Message boxes map the program's icons, buttons and results onto QMessageBox. Login and other
 * dialogs are simply run modally.
 */
#include "app/QtDialogs.h"

#include "kit/QtText.h"
#include "ui/dlgLogin.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

QString QtNameFilter(const TFileFilter& Filter)
{
    QString description = ToQString(Filter.Description).trimmed();
    // Example: "Settings files (*.ini)" with pattern "*.ini;*.*" gives "Settings files (*.ini *)";
    // a description not ending in ")" is kept whole.
    if (description.endsWith(u')')) {
        qsizetype open = description.lastIndexOf(u'(');
        if (open >= 0)
            description = description.left(open).trimmed();
    }
    QStringList patterns;
    for (const QString& p : ToQString(Filter.Pattern).split(u';', Qt::SkipEmptyParts))
        patterns << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
    return description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

bool TQtDialogs::Execute(TFileDialog& D)
{
    QFileDialog dlg(FParent, ToQString(D.Title));
    dlg.setObjectName(ToQString(D.Name));
    dlg.setAcceptMode(D.Kind == TFileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Only an open dialog that must find an existing file restricts the choice; a save, or an open
    // that accepts a missing file, takes any name.
    dlg.setFileMode(D.Kind == TFileDialogKind::Open && !D.AcceptMissingFile ? QFileDialog::ExistingFile
                                                                             : QFileDialog::AnyFile);
    QStringList filters;
    for (const TFileFilter& f : D.Filters)
        filters << QtNameFilter(f);
    dlg.setNameFilters(filters);
    QString ext = ToQString(D.DefaultExt);
    // Example: ".ini" becomes "ini".
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    dlg.setDefaultSuffix(ext);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !D.OverwritePrompt);
    // A preset file name wins over InitialDir: its directory opens and its name is preselected.
    if (!D.FileName.empty()) {
        QFileInfo preset(QFile::decodeName(D.FileName.c_str()));
        dlg.setDirectory(preset.absolutePath());
        dlg.selectFile(preset.fileName());
    } else if (!D.InitialDir.empty()) {
        dlg.setDirectory(QFile::decodeName(D.InitialDir.c_str()));
    }
    // On cancel, or with nothing selected, D.FileName keeps its old value.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    D.FileName = FromQString(dlg.selectedFiles().first());
    return true;
}

TMsgResult TQtDialogs::MessageBox(const std::string& Text, const std::string& Caption, TMsgButtons Buttons,
                                  TMsgIcon Icon)
{
    QMessageBox box(FParent);
    box.setWindowTitle(ToQString(Caption));
    box.setText(ToQString(Text));
    switch (Icon) {
    case TMsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case TMsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case TMsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case TMsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (Buttons) {
    case TMsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case TMsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case TMsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case TMsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return TMsgResult::Ok;
    case QMessageBox::Yes: return TMsgResult::Yes;
    case QMessageBox::No: return TMsgResult::No;
    // Cancel, and closing the box without a button, both come back as Cancel.
    default: return TMsgResult::Cancel;
    }
}

void TQtDialogs::ShowError(const std::string& Message)
{
    // The caption is always "Varnel"; only the message varies.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Varnel"), ToQString(Message),
                    QMessageBox::Ok, FParent);
    box.exec();
}

bool TQtDialogs::Login(varnel::db::TIB_Connection& Connection)
{
    return varnel::ui::TdlgLogin::Execute(Connection, FParent);
}

int TQtDialogs::RunModal(QDialog& Dialog) { return Dialog.exec(); }
