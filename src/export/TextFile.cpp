/*
 * TTextFile forwards each operation to a TTextWriter that raises EFileError and creates the file
 * in the constructor.
 */
#include "export/TextFile.h"

namespace {

// Passed to the writer as its TRaise; it always throws, as the writer requires.
[[noreturn]] void RaiseFileError(const std::string& Message)
{
    throw EFileError(Message);
}

} // namespace

// The writer keeps the full path for messages, but Create opens FileName as given.
TTextFile::TTextFile(const std::string& FileName)
    : FWriter(RaiseFileError, FullFileName(FileName), "File " + FullFileName(FileName) + " is closed")
{
    if (!FWriter.Create(FileName))
        throw EFileError("Could not create file " + FWriter.Name());
}

TTextFile::~TTextFile() noexcept
{
    FWriter.CloseQuietly();
}

void TTextFile::Write(std::string_view Text)
{
    FWriter.Write(Text);
}

void TTextFile::WriteLine(std::string_view Text)
{
    FWriter.Write(Text);
    FWriter.Write("\n");
}

void TTextFile::Flush()
{
    FWriter.Flush();
}

std::uint64_t TTextFile::Size()
{
    return FWriter.Size();
}

void TTextFile::Close()
{
    FWriter.Close();
}
