/*
 * Reads, edits and writes Windows-style profile files held as a list of text lines. Parse splits
 * the text into FLines; FindSection and FindKey locate a section's line range and a key's line
 * within it. ReadString, HasKey and WriteString all go through them, so every lookup scans the
 * lines again. WriteProfileStrings first applies all entries in memory, then opens the file
 * without truncating it and reserves space on regular files. Only after that does it overwrite the
 * file from offset zero and cut it to the new length, so the old text stays until the new text is
 * ready.
 */
#include "settings/ProfileFile.h"

#include "io/Fd.h"
#include "io/Utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only space and tab count as blanks; a CR is removed by Parse, and any other whitespace stays
// part of the text.
bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view Trim(std::string_view S)
{
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

// Folds only ASCII A to Z, so "Width" matches "WIDTH" but non-ASCII letters must match byte for
// byte; different lengths never match.
bool SameName(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        char x = A[i], y = B[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The section name when the line is a "[Section]" header.
bool SectionOf(std::string_view Line, std::string_view& Name)
{
    // A line is a header as soon as its first non-blank is '['; without a closing ']' the rest of
    // the line is the name, so "[Main" names "Main".
    Line = Trim(Line);
    if (Line.empty() || Line.front() != '[')
        return false;
    Line.remove_prefix(1);
    std::size_t close = Line.find(']');
    Name = Trim(close == std::string_view::npos ? Line : Line.substr(0, close));
    return true;
}

// The key and the raw value when the line is a "Key=Value" line.
bool KeyOf(std::string_view Line, std::string_view& Key, std::string_view& Value)
{
    std::string_view t = Trim(Line);
    // A line whose first non-blank is ';' is a comment even when it contains '='.
    if (t.empty() || t.front() == ';')
        return false;
    // The split uses the first '=', so "a=b=c" gives key "a" and value "b=c"; the value keeps its
    // blanks here and ReadString trims them.
    std::size_t eq = Line.find('=');
    if (eq == std::string_view::npos)
        return false;
    Key = Trim(Line.substr(0, eq));
    Value = Line.substr(eq + 1);
    return true;
}

using varnel::io::TFd;

enum class TReserve { Done, NoRoom, Unsupported };

// Reserves the blocks for size bytes without changing the file's size, so
// that the write that follows cannot run out of room.
TReserve Reserve(int Fd, std::size_t Size)
{
    // A zero size needs no reservation and counts as Done.
    if (Size == 0)
        return TReserve::Done;
    if (::fallocate(Fd, FALLOC_FL_KEEP_SIZE, 0, off_t(Size)) == 0)
        return TReserve::Done;
    // Only these errors mean the device, quota or size limit is exhausted; any other failure is
    // Unsupported, and the caller then writes without a reservation.
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
        return TReserve::NoRoom;
    return TReserve::Unsupported;
}

// Writes text over the file from its start and cuts it to the text's size.
void WriteAll(int Fd, bool Regular, const std::string& Text, const std::string& FileName)
{
    // Devices and pipes cannot seek or be truncated, so both steps apply only to regular files.
    if (Regular && ::lseek(Fd, 0, SEEK_SET) != 0)
        throw EProfileWriteError(FileName);
    const char* p = Text.data();
    std::size_t left = Text.size();
    while (left > 0) {
        ssize_t n = ::write(Fd, p, left);
        // An interrupted write is retried; a zero-byte write is treated as an error so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EProfileWriteError(FileName);
        p += n;
        left -= std::size_t(n);
    }
    // Truncation follows the write, so a shorter text drops the old tail: a 120-byte file
    // rewritten with 80 bytes ends at 80.
    if (Regular && ::ftruncate(Fd, off_t(Text.size())) != 0)
        throw EProfileWriteError(FileName);
}

} // namespace

EProfileWriteError::EProfileWriteError(const std::string& FileName)
    : varnel::io::EVarnelError("In " + FileName + " kann nicht geschrieben werden"), FFileName(FileName)
{
}

TProfileFile TProfileFile::Read(const std::string& FileName)
{
    // Only regular files hold profiles; a device such as /dev/full would
    // read without end.
    struct stat st {};
    if (::stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::ifstream in(FileName, std::ios::binary);
    if (!in)
        return {};
    // Binary mode hands CR bytes through unchanged, so line-end handling is done only by Parse.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return {};
    return Parse(text);
}

TProfileFile TProfileFile::Parse(std::string_view Raw)
{
    // Settings files are UTF-8; one that is not was written by an earlier
    // version in ISO-8859-1 and is read as that.
    std::string decoded;
    std::string_view text = Raw;
    if (!varnel::io::IsValidUtf8(Raw)) {
        decoded = varnel::io::Latin1ToUtf8(Raw);
        text = decoded;
    }
    TProfileFile f;
    std::size_t pos = 0;
    // Each LF ends a line and one CR before it is dropped; a final LF adds no empty line, so
    // "a\r\nb\n" gives "a","b" while "a\n\n" gives "a","". Empty text gives no lines.
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        f.FLines.emplace_back(line);
        if (lf == std::string_view::npos)
            break;
        pos = lf + 1;
    }
    return f;
}

namespace {

struct TSectionRange {
    bool Found = false;
    std::size_t Header = 0; // index of the header line
    std::size_t End = 0;    // one past the section's last line
};

// The range runs from the first header matching Section to the next header of any name, so a later
// header with the same name is never merged in. When nothing matches, Found is false and Header
// and End must not be used.
TSectionRange FindSection(const std::vector<std::string>& Lines, std::string_view Section)
{
    TSectionRange r;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        std::string_view name;
        if (!SectionOf(Lines[i], name))
            continue;
        if (r.Found) {
            r.End = i;
            return r;
        }
        if (SameName(name, Section)) {
            r.Found = true;
            r.Header = i;
        }
    }
    r.End = Lines.size();
    return r;
}

// Index of the key's line within the section, or npos.
std::size_t FindKey(const std::vector<std::string>& Lines, const TSectionRange& R, std::string_view Key,
                    std::string_view* Value = nullptr)
{
    // Starts after the header and stops before the next header, so a same-named key of another
    // section is never hit.
    for (std::size_t i = R.Header + 1; i < R.End; ++i) {
        std::string_view k, v;
        if (KeyOf(Lines[i], k, v) && SameName(k, Key)) {
            if (Value)
                *Value = v;
            return i;
        }
    }
    return std::string::npos;
}

} // namespace

bool TProfileFile::HasKey(std::string_view Section, std::string_view Key) const
{
    TSectionRange r = FindSection(FLines, Section);
    return r.Found && FindKey(FLines, r, Key) != std::string::npos;
}

std::string TProfileFile::ReadString(std::string_view Section, std::string_view Key,
                                     std::string_view DefaultValue) const
{
    TSectionRange r = FindSection(FLines, Section);
    std::string_view raw;
    if (!r.Found || FindKey(FLines, r, Key, &raw) == std::string::npos)
        return std::string(DefaultValue);
    std::string_view v = Trim(raw);
    // Quotes are removed only when both ends carry the same quote: "'x'" becomes x, while "'x\""
    // stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    // The cut follows trimming and unquoting, so outer blanks and quotes do not count toward
    // ProfileValueLimit.
    v = v.substr(0, varnel::io::Utf8PrefixBytes(v, ProfileValueLimit));
    return std::string(v);
}

void TProfileFile::WriteString(std::string_view Section, std::string_view Key, std::string_view Value)
{
    // Key and value are written as given, without trimming or quoting, so a value with leading
    // blanks reads back trimmed.
    std::string line = std::string(Key) + "=" + std::string(Value);
    TSectionRange r = FindSection(FLines, Section);
    if (!r.Found) {
        // A new section goes at the very end, with no blank line before its header.
        FLines.push_back("[" + std::string(Section) + "]");
        FLines.push_back(std::move(line));
        return;
    }
    std::size_t at = FindKey(FLines, r, Key);
    if (at != std::string::npos) {
        FLines[at] = std::move(line);
        return;
    }
    // After the section's last non-blank line, so blank lines that separate
    // it from the next section stay where they are.
    std::size_t last = r.End;
    while (last > r.Header + 1 && Trim(FLines[last - 1]).empty())
        --last;
    FLines.insert(FLines.begin() + std::ptrdiff_t(last), std::move(line));
}

std::string TProfileFile::Text() const
{
    std::string out;
    for (const std::string& l : FLines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

std::string ReadProfileString(const std::string& FileName, std::string_view Section, std::string_view Key,
                              std::string_view DefaultValue)
{
    return TProfileFile::Read(FileName).ReadString(Section, Key, DefaultValue);
}

void WriteProfileString(const std::string& FileName, std::string_view Section, std::string_view Key,
                        std::string_view Value)
{
    WriteProfileStrings(FileName, {TProfileEntry{std::string(Section), std::string(Key), std::string(Value)}});
}

void WriteProfileStrings(const std::string& FileName, const std::vector<TProfileEntry>& Entries)
{
    // Kept unchanged so that the fallback below can replay the entries starting from the file's
    // state before this call.
    const TProfileFile original = TProfileFile::Read(FileName);
    TProfileFile result = original;
    for (const TProfileEntry& e : Entries)
        result.WriteString(e.Section, e.Key, e.Value);
    std::string text = result.Text();

    // No O_TRUNC: the old content stays intact until WriteAll overwrites it, and a failed open
    // leaves the file untouched.
    TFd fd(::open(FileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        throw EProfileWriteError(FileName);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw EProfileWriteError(FileName);
    const bool regular = S_ISREG(st.st_mode);

    // Only NoRoom leads to the fallback; Done and Unsupported both go on to the single full write
    // below.
    if (regular && Reserve(fd.Get(), text.size()) == TReserve::NoRoom) {
        // Not all keys fit: keep those that do, one after the other, and
        // report the first one that does not.
        TProfileFile partial = original;
        std::string fitting;
        std::size_t applied = 0;
        for (const TProfileEntry& e : Entries) {
            partial.WriteString(e.Section, e.Key, e.Value);
            std::string next = partial.Text();
            // Each reservation covers the whole text so far, from offset 0, so it checks the
            // complete result for this prefix of entries, not only the added line.
            if (Reserve(fd.Get(), next.size()) == TReserve::NoRoom)
                break;
            fitting = std::move(next);
            ++applied;
        }
        // When no entry fits, nothing is written and the file keeps its old text before the error
        // is raised.
        if (applied > 0)
            WriteAll(fd.Get(), regular, fitting, FileName);
        if (applied < Entries.size())
            throw EProfileWriteError(FileName);
        // A failed close also counts as a failed write.
        if (!fd.Close())
            throw EProfileWriteError(FileName);
        return;
    }
    WriteAll(fd.Get(), regular, text, FileName);
    if (!fd.Close())
        throw EProfileWriteError(FileName);
}
