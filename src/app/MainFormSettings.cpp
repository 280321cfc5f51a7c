// Loading and saving the documentation settings of the main window.
#include "app/MainForm.h"

#include "app/SettingsBinding.h"

#include <QFile>

void TMainForm::LoadSettings(const std::string& FileName)
{
    // Assignments run in table order with their controls' side effects; a
    // holder that refuses its value (the connection while attached) stops
    // the load there, before the state below changes.
    LoadSettingsFile(FileName, [this](Setting S, const std::string& Held) { FBinding->Assign(S, Held); });
    FSettingsChanged = false;
    FSettingsFile = FileName;
    UpdateCaption();
    RememberSettingsFile(FileName);
}

void TMainForm::SaveSettings(const std::string& FileName)
{
    SaveSettingsFile(FileName, *FBinding);
    FSettingsChanged = false;
    FSettingsFile = FileName;
    RememberSettingsFile(FileName);
}

void TMainForm::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Varnel -- ") + QFile::decodeName(FSettingsFile.c_str()));
}
