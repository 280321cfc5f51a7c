/*
 * Gives the login and ordering interfaces their out-of-line destructors and lets
 * TQueryListOrdering read and set each list's ordering on the catalogue query that browses that
 * list.
 */
#include "app/ListOrdering.h"
#include "app/LoginParams.h"

#include "catalogue/Catalogue.h"

TLoginParams::~TLoginParams() = default;
TListOrdering::~TListOrdering() = default;

namespace {

varnel::db::TIB_Query& ListQuery(TCatalogue& Catalogue, TObjectList List)
{
    switch (List) {
    case TObjectList::Tables: return Catalogue.TableQuery;
    case TObjectList::Procedures: return Catalogue.ProcedureQuery;
    case TObjectList::Views: break;
    }
    // Views, and any other value, use the view query.
    return Catalogue.ViewQuery;
}

} // namespace

int TQueryListOrdering::OrderingItemNo(TObjectList List) const { return ListQuery(FCatalogue, List).OrderingItemNo(); }

void TQueryListOrdering::SetOrderingItemNo(TObjectList List, int Value)
{
    ListQuery(FCatalogue, List).SetOrderingItemNo(Value);
}
