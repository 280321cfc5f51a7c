/*
 * Collects text in FBuffer with each LF turned into CR LF. The buffer is written to the descriptor
 * when it reaches 64 KiB or on Flush, and FWritten counts the bytes the system accepted. The first
 * write or close failure is stored in FError, after which CheckUsable makes every later call raise
 * that same message.
 */
#include "io/TextWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>

namespace varnel::io {

namespace {

// Bytes collected before they are written out.
constexpr std::size_t kBufferSize = 64 * 1024;

} // namespace

void AppendTextFileBytes(std::string& Buffer, std::string_view Text)
{
    // Each pass appends the text before the next LF plus CR LF, then drops that prefix. "a\nb"
    // becomes "a\r\nb", and the tail after the last LF is appended after the loop.
    for (std::size_t lf; (lf = Text.find('\n')) != std::string_view::npos; Text.remove_prefix(lf + 1)) {
        Buffer.append(Text.data(), lf);
        Buffer.append("\r\n", 2);
    }
    Buffer.append(Text.data(), Text.size());
}

std::string FullFileName(const std::string& FileName)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(FileName, ec);
    // When absolute() fails, or for an empty name, the name is returned unchanged.
    return ec || FileName.empty() ? FileName : p.string();
}

TTextWriter::TTextWriter(TRaise Raise, std::string Name, std::string ClosedMessage)
    : FRaise(Raise), FName(std::move(Name)), FClosedMessage(std::move(ClosedMessage))
{
}

bool TTextWriter::Create(const std::string& Path)
{
    FFd.Reset(::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!FFd.IsOpen())
        return false;
    FBuffer.reserve(kBufferSize + 256);
    return true;
}

void TTextWriter::Write(std::string_view Text)
{
    CheckUsable();
    AppendTextFileBytes(FBuffer, Text);
    // The check follows the append, so one large Write can grow the buffer well past 64 KiB before
    // it is flushed.
    if (FBuffer.size() >= kBufferSize)
        Flush();
}

void TTextWriter::Flush()
{
    CheckUsable();
    std::size_t done = 0;
    while (done < FBuffer.size()) {
        ssize_t n = ::write(FFd.Get(), FBuffer.data() + done, FBuffer.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        done += static_cast<std::size_t>(n);
        // Counts only bytes the system accepted, CR of each line end included, so Size() equals
        // the file's length.
        FWritten += static_cast<std::uint64_t>(n);
    }
    FBuffer.clear();
}

std::uint64_t TTextWriter::Size()
{
    Flush();
    return FWritten;
}

void TTextWriter::Close()
{
    if (!FFd.IsOpen())
        return;
    try {
        Flush();
    } catch (...) {
        // A failed flush still closes the descriptor, so a failing Close() leaves the writer both
        // closed and failed.
        FFd.Close();
        throw;
    }
    if (!FFd.Close())
        Fail(errno);
}

void TTextWriter::CloseQuietly() noexcept
{
    if (!FFd.IsOpen())
        return;
    // After a failure the buffer is already empty and Flush would only raise again, so it is
    // skipped.
    if (FError.empty()) {
        try {
            Flush();
        } catch (...) {
            // Close() is where a failure is reported.
        }
    }
    FFd.Close();
}

void TTextWriter::CheckUsable() const
{
    if (!FError.empty())
        FRaise(FError);
    if (!FFd.IsOpen())
        FRaise(FClosedMessage);
}

void TTextWriter::Fail(int Errno)
{
    // The buffer is dropped so that nothing collected after the failure is written.
    FBuffer.clear();
    FError = "Could not write file " + FName + ": " + std::strerror(Errno);
    FRaise(FError);
    // FRaise throws; this keeps the promise of [[noreturn]] if it did not.
    std::terminate();
}

} // namespace varnel::io
