/*
 * Builds the main window's file dialog descriptions through one helper: each has its own filter
 * followed by an all-files filter and a default extension, and it asks before overwriting exactly
 * when it is a save dialog.
 */
#include "app/Dialogs.h"

TDialogs::~TDialogs() = default;

namespace {

TFileDialog Make(const char* Name, TFileDialogKind Kind, const char* Title, TFileFilter First, const char* Ext)
{
    TFileDialog d;
    d.Name = Name;
    d.Kind = Kind;
    d.Title = Title;
    d.Filters = {std::move(First), {"All files (*.*)", "*.*"}};
    d.DefaultExt = Ext;
    d.OverwritePrompt = Kind == TFileDialogKind::Save;
    return d;
}

} // namespace

TFileDialog MakeINIOpenDialog()
{
    return Make("INIOpenDialog", TFileDialogKind::Open, "Load HTML Settings", {"INI files (*.ini)", "*.ini"}, ".ini");
}

TFileDialog MakeINISaveDialog()
{
    return Make("INISaveDialog", TFileDialogKind::Save, "Save HTML Settings", {"INI files (*.ini)", "*.ini"}, ".ini");
}

TFileDialog MakeHTMLSaveDialog()
{
    return Make("SaveDialog", TFileDialogKind::Save, "Save Database Documentation as",
                {"HTML Files (*.html, *.htm)", "*.html;*.htm"}, ".html");
}

TFileDialog MakeXMLSaveDialog()
{
    // An empty title leaves the platform's default title; the description export dialog below does
    // the same.
    return Make("XMLSaveDialog", TFileDialogKind::Save, "", {"XML Files (*.xml)", "*.xml"}, ".xml");
}

TFileDialog MakeDescriptionExportDialog()
{
    return Make("DescriptionExportDialog", TFileDialogKind::Save, "", {"SQL files (*.sql)", "*.sql"}, ".sql");
}
