#pragma once
// TNameFilter narrows a browse list to the objects whose name contains a
// text, ignoring case, on the server. While the text is not empty, every
// assembly of the list's SQL (OnPrepareSQL) adds the where condition
//
//   TRIM(TRAILING FROM <name column>) CONTAINING
//       CAST(:VARNEL_NAME_FILTER AS VARCHAR(255) CHARACTER SET <connection's>)
//
// and every execute (BeforeExecute) binds the text to that parameter: the
// text never becomes part of the SQL, and the list stays lazy (the grid
// fetches only the rows it shows). CONTAINING ignores case in any script;
// the trailing blanks of a CHAR name are no part of the name.
//
// The filter chains the handlers the list already has (they run first) and
// puts them back when it goes. Does not own the list, which must outlive
// it; a handler assigned to the list after the filter replaces the filter.
#include "dataset/IB_BDataset.h"

#include <cstddef>
#include <string>

class TNameFilter {
public:
    // The longest text in characters (the parameter's width).
    static constexpr std::size_t MaxLength = 255;
    static constexpr const char* ParamName = "VARNEL_NAME_FILTER";

    // nameColumn: the column holding the object's name, as the list's SQL
    // can name it in a where condition ("RDB$RELATION_NAME").
    TNameFilter(varnel::db::TIB_BDataset& List, std::string NameColumn);
    ~TNameFilter();
    TNameFilter(const TNameFilter&) = delete;
    TNameFilter& operator=(const TNameFilter&) = delete;

    varnel::db::TIB_BDataset& List() const { return FList; }
    const std::string& NameColumn() const { return FNameColumn; }
    const std::string& Text() const { return FText; }
    // Sets the text (UTF-8; empty: no filter). An open list is queried
    // again and opens at its first row (a pending edit is posted first).
    // A text of more than MaxLength characters raises EIB_Error and
    // changes nothing; so does a query that fails (a pending edit that
    // cannot be posted), whose error passes on.
    void SetText(const std::string& Text);

    // The where condition for a name column and a connection character
    // set (empty or NONE: the database's default).
    static std::string Condition(const std::string& NameColumn, const std::string& CharSet);

private:
    void AddCondition(varnel::db::TIB_Dataset& List);
    void BindText(varnel::db::TIB_Statement& List);

    varnel::db::TIB_BDataset& FList;
    std::string FNameColumn;
    std::string FText;
    varnel::db::TIB_DatasetEvent FPrepareSQL;
    std::function<void(varnel::db::TIB_Statement&)> FBeforeExecute;
};
