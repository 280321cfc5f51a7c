#pragma once
// The documentation settings without a window: every value held exactly as
// its control would hold it (see DocSettings.h), starting from the form
// defaults. Used by the headless exporter and by tests. Value object.
#include "settings/DocSettings.h"

#include <array>
#include <string>

class SettingsValues : public SettingsAccessor {
public:
    // The form defaults.
    SettingsValues();
    // The form defaults, then the file applied with the loader's rules.
    static SettingsValues FromFile(const std::string& FileName);

    // Applies every setting of the file (missing keys: missing-key values).
    void Load(const std::string& FileName);
    // Writes every setting into the file in place; raises EProfileWriteError.
    void Save(const std::string& FileName) const;

    std::string Text(Setting S) const override;
    bool Bool(Setting S) const override;
    int Int(Setting S) const override;

    // Sets a value as the user would type it into its control: a multi-line
    // text takes memo form, a Boolean or integer its held form.
    void SetText(Setting S, const std::string& Value);
    void SetBool(Setting S, bool Value);
    void SetInt(Setting S, int Value);

private:
    std::array<std::string, SettingCount> FValues;
};
