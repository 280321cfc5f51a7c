/*
 * Holds each setting's value as a string, indexed by the Setting's number, and starts from each
 * table entry's form default. The typed getters and setters first check the setting's declared
 * type and throw std::logic_error on a mismatch. SetText instead converts the value by the
 * setting's type. Load overwrites only the settings that the loader hands to its callback.
 */
#include "settings/SettingsValues.h"

#include <stdexcept>

namespace {

void Require(Setting S, SettingType Type, const char* What)
{
    if (InfoOf(S).Type != Type)
        throw std::logic_error(SettingName(S) + " is not " + What);
}

} // namespace

SettingsValues::SettingsValues()
{
    for (const SettingInfo& info : SettingsTable())
        FValues[std::size_t(info.Id)] = info.FormDefault;
}

SettingsValues SettingsValues::FromFile(const std::string& FileName)
{
    SettingsValues v;
    v.Load(FileName);
    return v;
}

void SettingsValues::Load(const std::string& FileName)
{
    LoadSettingsFile(FileName, [this](Setting S, const std::string& Held) { FValues[std::size_t(S)] = Held; });
}

void SettingsValues::Save(const std::string& FileName) const { SaveSettingsFile(FileName, *this); }

std::string SettingsValues::Text(Setting S) const { return FValues.at(std::size_t(S)); }

bool SettingsValues::Bool(Setting S) const
{
    Require(S, SettingType::Boolean, "a Boolean");
    // Any held text other than exactly "1" reads as false.
    return FValues[std::size_t(S)] == "1";
}

int SettingsValues::Int(Setting S) const
{
    Require(S, SettingType::Integer, "an integer");
    // v starts at 0 and is returned as ParseSettingNumber leaves it; the result of the parse is
    // not checked.
    int v = 0;
    ParseSettingNumber(FValues[std::size_t(S)], v);
    return v;
}

void SettingsValues::SetText(Setting S, const std::string& Value)
{
    const SettingInfo& info = InfoOf(S);
    // Unlike SetBool and SetInt, this never throws on the type; Boolean and integer settings get
    // their held form from the text through HeldFromStored.
    switch (info.Type) {
    case SettingType::Text:
        FValues[std::size_t(S)] = Value;
        break;
    case SettingType::MultiLine:
        FValues[std::size_t(S)] = MemoText(Value);
        break;
    default:
        FValues[std::size_t(S)] = HeldFromStored(info, Value);
        break;
    }
}

void SettingsValues::SetBool(Setting S, bool Value)
{
    Require(S, SettingType::Boolean, "a Boolean");
    FValues[std::size_t(S)] = Value ? "1" : "0";
}

void SettingsValues::SetInt(Setting S, int Value)
{
    Require(S, SettingType::Integer, "an integer");
    FValues[std::size_t(S)] = HeldFromStored(InfoOf(S), std::to_string(Value));
}
