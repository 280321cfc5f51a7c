#pragma once
// TIB_Row: the parameters (input) or output columns of a statement. It
// owns one contiguous value buffer of two blocks of equal size, the
// current values and the old values; each column's indicator and data lie
// in the current block, and the row's own descriptor area (XSQLDA) points
// there, so the client API reads and writes values in place. It also owns
// the column objects (rebuilt with the row) and the blob nodes, cached by
// blob identifier.
//
// The dataset layer stores whole rows elsewhere: GetRecord/SetRecord copy
// the current block (indicators, data, blob ids and calculated columns)
// to and from a record of RecordSize() bytes.
#include "db/IB_Column.h"
#include "db/IB_Session.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnel::db {

class TIB_Statement;
class TIB_Connection;
class TIB_Transaction;

enum class TIB_RowKind { rkInput, rkOutput };

struct TIB_RowOptions {
    int Dialect = 3;
    bool NoTrimming = false; // output text columns keep trailing blanks
};

class TIB_Row {
public:
    explicit TIB_Row(TIB_RowKind Kind, TIB_Statement* Statement = nullptr);
    ~TIB_Row();
    TIB_Row(const TIB_Row&) = delete;
    TIB_Row& operator=(const TIB_Row&) = delete;

    TIB_RowKind Kind() const { return FKind; }
    TIB_Statement* Statement() const { return FStatement; }
    int Dialect() const { return FOptions.Dialect; }

    // Frees the previous columns, buffers and blob nodes and builds the
    // row: one column per server variable (class by type; an unknown type
    // raises EIB_StatementError "Unsupported Column type: %d"), then the
    // calculated columns, which get negative indexes. All values null.
    void Build(const std::vector<TIB_ColumnDef>& Server, const std::vector<TIB_ColumnDef>& Calculated,
               const TIB_RowOptions& Options);
    // Empties the row.
    void Reset();
    // Grows with every Build and Reset: pointers into the row's columns and
    // buffers taken at one generation are void at the next.
    std::uint64_t Generation() const { return FGeneration; }

    // Columns in row order (an input row keeps "MLNK_" and "QBE_"
    // parameters at the end).
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    TIB_Column& Columns(int I) const { return *FColumns.at(static_cast<size_t>(I)); }
    int ServerCount() const { return FServerCount; }
    int CalculatedCount() const { return ColumnCount() - FServerCount; }

    // Name lookup: see the implementation for the rules (dialect 3 case
    // rules, aliases, REL.FIELD, quoted forms). ByName raises
    // EIB_StatementError "FieldName: %s not found".
    bool GetByName(std::string_view Name, TIB_Column*& Column) const;
    TIB_Column* FindByName(std::string_view Name) const;
    TIB_Column& ByName(std::string_view Name) const;
    TIB_Column& ParamByName(std::string_view Name) const { return ByName(Name); }
    // The column at descriptor position n; EIB_Error "FieldNo: %d not found".
    TIB_Column& BySQLNo(int N) const;
    int RelationCount() const { return static_cast<int>(FRelations.size()); }
    const TIB_StringList& RelationNames() const { return FRelations; }

    // --- values ---------------------------------------------------------------
    size_t RecordSize() const { return FBlockSize; }
    void GetRecord(void* Record) const;
    void SetRecord(const void* Record);
    const unsigned char* CurrentBuffer() const { return FBuffer.get(); }
    const unsigned char* OldBuffer() const { return FBuffer.get() + FBlockSize; }
    // old := current / current := old.
    void SaveOldValues();
    void RestoreOldValues();
    // Some column's current value differs from its old value.
    bool IsModified() const;
    // Every value null (both blocks), blob nodes dropped.
    void ClearValues();
    // Data filled with each column's fill byte; columns the server
    // describes as not nullable become non-null, all others null.
    void BlankValues();

    // --- blobs ------------------------------------------------------------------
    bool HasChangedBlobs() const;
    // Stores every changed, non-null blob column whose identifier is zero:
    // a new blob written in pieces of at most 65535 bytes; the new
    // identifier goes into the column's data.
    void WriteChangedBlobs(TIB_Connection& Connection, TIB_Transaction& Transaction);
    // After a successful execute: the written nodes stay cached under
    // their new identifiers.
    void ConfirmBlobWrites();
    // After a failed execute: identifiers of changed blobs back to zero so
    // that a retry writes them again.
    void ResetBlobWrites();
    void ClearBlobCache();
    size_t CachedBlobCount() const { return FBlobCache.size(); }
    // Cached node with this identifier, or null.
    std::shared_ptr<TIB_BlobNode> FindBlob(const TIB_BlobId& Id) const;
    void CacheBlob(const std::shared_ptr<TIB_BlobNode>& Node) const;

    // --- sharing ----------------------------------------------------------------
    // Makes the column `param` of this (input) row read its value straight
    // from `source`'s current (or old) buffer, with source's type: the
    // update statements of a dataset send the row's values without
    // copying. Valid until either row is rebuilt.
    void ShareColumn(TIB_Column& Param, const TIB_Column& Source, bool OldValue);

    // The row's XSQLDA (server variables in sqld), for the client API.
    void* SQLDA() const { return FArea.Data(); }

private:
    friend class TIB_Column;
    friend class TIB_ColumnBlob;
    void BeforeChange(TIB_Column& C);
    void AfterChange(TIB_Column& C);
    void ColumnChanged(TIB_Column& C);
    std::unique_ptr<TIB_Column> MakeColumn(int Index, const TIB_ColumnDef& Def);
    bool Matches(const std::string& A, const std::string& B) const;
    bool FindBy(const std::string& Key, bool BySqlName, TIB_Column*& Out) const;
    bool FindByRel(const std::string& Rel, const std::string& Field, bool BySqlName, TIB_Column*& Out) const;
    bool LookupPlain(std::string_view Name, bool AllowRetry, TIB_Column*& Out) const;
    bool LookupDotted(std::string_view Name, size_t Dot, bool AllowRetry, TIB_Column*& Out) const;
    void UpdateVar(TIB_Column& C);

    TIB_RowKind FKind;
    TIB_Statement* FStatement;
    TIB_RowOptions FOptions;
    std::vector<std::unique_ptr<TIB_Column>> FColumns;
    std::vector<TIB_Column*> FBySqlNo;
    int FServerCount = 0;
    TIB_StringList FRelations;
    TIB_DescriptorArea FArea;
    std::unique_ptr<unsigned char[]> FBuffer;
    size_t FBlockSize = 0;
    mutable std::list<std::shared_ptr<TIB_BlobNode>> FBlobCache;
    mutable int FLastHit = -1;
    // Names already looked up, as given, and the column each found: a
    // lookup resolves the same name to the same column until the columns
    // change, and the export loops look up the same few names per row.
    struct TNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view S) const { return std::hash<std::string_view>{}(S); }
    };
    mutable std::unordered_map<std::string, TIB_Column*, TNameHash, std::equal_to<>> FFound;
    bool FPropagating = false;
    std::uint64_t FGeneration = 0;
};

} // namespace varnel::db
