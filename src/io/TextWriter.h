#pragma once
// The one writer of every output file: the exporters' text files, the XML
// document and, through them, the documents the user asked for.
#include "io/Fd.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::io {

// Appends Text to Buffer the way a text file stores it: every LF as CR LF,
// every other byte unchanged (so a CR LF in a value becomes CR CR LF).
void AppendTextFileBytes(std::string& Buffer, std::string_view Text);

// The full path of FileName (relative names are taken from the current
// directory, nothing is resolved), as file messages give it.
std::string FullFileName(const std::string& FileName);

// TTextWriter owns one file created or truncated by Create() and writes it
// as text through a buffer. Its owner chooses the error type and the
// messages: Raise (which must throw) is called with
//  - "Could not write file <Name>: <reason>" when a write, flush or close
//    fails (disk full, device error); from then on every operation raises
//    that same message and nothing more is written;
//  - ClosedMessage for an operation after Close().
// Close() reports failure; CloseQuietly() (the owner's destructor) writes
// out what it can and never throws, so the error path of an export keeps
// whatever reached the disk.
class TTextWriter {
public:
    using TRaise = void (*)(const std::string& Message);

    TTextWriter(TRaise Raise, std::string Name, std::string ClosedMessage);
    TTextWriter(const TTextWriter&) = delete;
    TTextWriter& operator=(const TTextWriter&) = delete;

    // Creates or truncates Path; false (errno set) when it cannot.
    bool Create(const std::string& Path);

    // Writes Text, each LF stored as CR LF.
    void Write(std::string_view Text);
    // Writes out the buffer.
    void Flush();
    // Flushes, then returns the number of bytes the file holds.
    std::uint64_t Size();
    // Flushes and closes; raises on failure. Does nothing when closed.
    void Close();
    // Flushes unless a write failed already, then closes; never throws.
    void CloseQuietly() noexcept;

    // Raises the failure or the closed message when writing is over.
    void CheckUsable() const;
    bool IsOpen() const { return FFd.IsOpen(); }
    bool Failed() const { return !FError.empty(); }
    const std::string& Name() const { return FName; }

private:
    [[noreturn]] void Fail(int Errno);

    TRaise FRaise;
    std::string FName;
    std::string FClosedMessage;
    TFd FFd;
    std::string FBuffer;
    std::string FError; // message of the first failure
    std::uint64_t FWritten = 0;
};

} // namespace varnel::io
