#pragma once
// The per-user store of the main window: QSettings with organisation
// "Ostrel" and application "Varnel", native format, user scope (on Linux
// $XDG_CONFIG_HOME/Ostrel/Varnel.conf). The string value "SettingsFile"
// names the settings file that was current when the program last ended;
// the string lists "RecentSettingsFiles" and "RecentDatabases" hold the
// recent settings files and databases, the most recent first.
#include <cstddef>
#include <string>
#include <vector>

// The remembered settings file; empty when there is none. Errors of the
// store (unreadable, a value that is not a string) read as empty.
std::string ReadRememberedSettingsFile();
// Stores the name (empty: no file). Raises std::runtime_error when the
// store cannot be written.
void WriteRememberedSettingsFile(const std::string& FileName);

// The names of the two recent lists.
constexpr const char* RecentSettingsFilesValue = "RecentSettingsFiles";
constexpr const char* RecentDatabasesValue = "RecentDatabases";
// How many entries a recent list keeps.
constexpr std::size_t RecentCount = 8;

// A recent list as stored (empty entries dropped, at most RecentCount);
// errors of the store read as an empty list.
std::vector<std::string> ReadRecentList(const char* Name);
// Stores a recent list; raises std::runtime_error when the store cannot
// be written.
void WriteRecentList(const char* Name, const std::vector<std::string>& Entries);
// The list with Entry first and its other copies gone, cut to RecentCount
// entries; an empty entry leaves the list as it is.
std::vector<std::string> WithRecent(std::vector<std::string> List, const std::string& Entry);
