#include "catalogue/NameFilter.h"

#include "db/IB_Connection.h"
#include "db/IB_Error.h"

using namespace varnel::db;

namespace {

// Characters of a UTF-8 text: the bytes that do not continue a sequence.
std::size_t CharacterCount(const std::string& Text)
{
    std::size_t n = 0;
    for (unsigned char c : Text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

TNameFilter::TNameFilter(TIB_BDataset& List, std::string NameColumn)
    : FList(List), FNameColumn(std::move(NameColumn)), FPrepareSQL(List.OnPrepareSQL),
      FBeforeExecute(List.BeforeExecute)
{
    FList.OnPrepareSQL = [this](TIB_Dataset& D) {
        if (FPrepareSQL)
            FPrepareSQL(D);
        AddCondition(D);
    };
    FList.BeforeExecute = [this](TIB_Statement& S) {
        if (FBeforeExecute)
            FBeforeExecute(S);
        BindText(S);
    };
}

TNameFilter::~TNameFilter()
{
    FList.OnPrepareSQL = FPrepareSQL;
    FList.BeforeExecute = FBeforeExecute;
}

std::string TNameFilter::Condition(const std::string& NameColumn, const std::string& CharSet)
{
    std::string cs;
    if (!CharSet.empty() && !SameText(CharSet, "NONE"))
        cs = " CHARACTER SET " + UpperCase(CharSet);
    return "TRIM(TRAILING FROM " + NameColumn + ") CONTAINING CAST(:" + ParamName + " AS VARCHAR(" +
           std::to_string(MaxLength) + ")" + cs + ")";
}

void TNameFilter::SetText(const std::string& Text)
{
    if (Text == FText)
        return;
    if (CharacterCount(Text) > MaxLength)
        throw EIB_Error("A filter holds at most " + std::to_string(MaxLength) + " characters");
    // Only the condition's coming or going changes the SQL; a new text is
    // a new parameter value for the same statement.
    const bool conditionChanges = Text.empty() != FText.empty();
    const std::string old = FText;
    FText = Text;
    if (conditionChanges)
        FList.InvalidateSQL();
    if (!FList.Active())
        return;
    // The first row: keeping the old position would fetch up to it.
    const TIB_RefreshAction was = FList.RefreshAction();
    FList.SetRefreshAction(TIB_RefreshAction::raOpen);
    try {
        FList.Refresh();
    } catch (...) {
        // Not applied (a pending edit that could not be posted): the old
        // text stands, so the same text can be set again.
        FList.SetRefreshAction(was);
        FText = old;
        if (conditionChanges)
            FList.InvalidateSQL();
        throw;
    }
    FList.SetRefreshAction(was);
}

void TNameFilter::AddCondition(TIB_Dataset& List)
{
    if (FText.empty())
        return;
    const TIB_Connection* c = List.IB_Connection();
    List.WhereConditions().push_back(Condition(FNameColumn, c ? c->CharSet() : std::string()));
}

void TNameFilter::BindText(TIB_Statement& List)
{
    if (TIB_Column* p = List.FindParam(ParamName))
        p->SetAsString(FText);
}
