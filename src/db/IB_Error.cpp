/*
 * Turns what the client library's interpreter returned for a failed call into the error report an
 * EIB_ISCError carries, and sorts server codes into lost-connection and lost-transaction sets.
 * ComposeErrorInfo builds the message lists and picks the shown text, asking ExceptionText for a
 * PSQL exception's own text; IsLostConnection later checks the report's main code and each listed
 * code against both sets.
 */
#include "db/IB_Error.h"

#include <cstdlib>

namespace varnel::db {

namespace {

// The text of a PSQL exception. Firebird reports "exception N", then the
// exception's name, then its text (two free-text clusters); older servers
// gave the text right after "exception N".
bool ExceptionText(const std::vector<TIB_InterpretedMessage>& Messages, std::string& Text)
{
    // Only the first exception cluster counts: once one is found the loop returns, with or without
    // text.
    for (size_t i = 0; i < Messages.size(); ++i) {
        if (Messages[i].Code != isc_code_except)
            continue;
        if (i + 2 < Messages.size() && Messages[i + 1].Code == isc_code_random &&
            Messages[i + 2].Code == isc_code_random) {
            Text = Trim(Messages[i + 2].Text);
            return true;
        }
        if (i + 1 < Messages.size()) {
            Text = Trim(Messages[i + 1].Text);
            return true;
        }
        // An exception code as the last message yields no text, so ComposeErrorInfo falls back.
        return false;
    }
    return false;
}

} // namespace

TIB_ErrorInfo ComposeErrorInfo(long Errcode, const std::vector<TIB_InterpretedMessage>& Messages,
                               long Sqlcode, const std::string& SqlInterpreted)
{
    TIB_ErrorInfo info;
    info.ERRCODE = Errcode;
    info.SQLCODE = Sqlcode;
    info.ErrorMessage.push_back("ISC ERROR CODE:" + std::to_string(Errcode));
    info.ErrorMessage.push_back("");
    info.ErrorMessage.push_back("ISC ERROR MESSAGE:");
    for (const auto& m : Messages) {
        std::string t = Trim(m.Text);
        // The first text is compared with "ISC ERROR MESSAGE:"; a dropped text still records its
        // code, so ErrorCodes can outnumber the texts.
        if (!t.empty() && t != info.ErrorMessage.back())
            info.ErrorMessage.push_back(t);
        info.ErrorCodes.push_back(std::to_string(m.Code));
    }
    if (Sqlcode != 0 && Sqlcode != -999) {
        std::string t = Trim(SqlInterpreted);
        // A SQL text equal to the last ISC line leaves SQLMessage empty.
        if (t != info.ErrorMessage.back()) {
            info.SQLMessage.push_back("SQL ERROR CODE:" + std::to_string(Sqlcode));
            info.SQLMessage.push_back("");
            info.SQLMessage.push_back("SQL ERROR MESSAGE:");
            info.SQLMessage.push_back(t);
        }
    }
    std::string text;
    if (Sqlcode == -836 && ExceptionText(Messages, text) && !text.empty()) {
        info.Message = text;
    } else if (Sqlcode == -836 && info.ErrorMessage.size() >= 5) {
        info.Message = info.ErrorMessage[4];
    } else {
        info.Message = JoinLines(info.ErrorMessage);
    }
    if (info.Message.size() > kMaxErrorMessage)
        info.Message.resize(kMaxErrorMessage);
    return info;
}

EIB_ISCError::EIB_ISCError(TIB_ErrorInfo Info, TIB_Component* Sender)
    : EIB_Error(Info.Message), FInfo(std::move(Info)), FSender(Sender)
{
}

bool EIB_ISCError::IsLostConnection() const
{
    if (IsConnectionLostCode(FInfo.ERRCODE) || IsTransactionLostCode(FInfo.ERRCODE))
        return true;
    for (const auto& c : FInfo.ErrorCodes) {
        // An entry that is not a number parses as 0, which is in neither set.
        long v = std::strtol(c.c_str(), nullptr, 10);
        if (IsConnectionLostCode(v) || IsTransactionLostCode(v))
            return true;
    }
    return false;
}

bool IsConnectionLostCode(long Code)
{
    return Code == 335544528 || (Code >= 335544721 && Code <= 335544727) || Code == 335544741;
}

bool IsTransactionLostCode(long Code)
{
    return Code == 335544721 || Code == 335544648 || Code == 335544528;
}

} // namespace varnel::db
