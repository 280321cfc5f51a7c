/*
 * Splices a TOC file into a document at byte offset InsertAt. It copies the document's first
 * InsertAt bytes, then the whole TOC, then the rest of the document into a merge file, renames the
 * merge file over the document and finally deletes the TOC. The document descriptor is read
 * strictly in sequence, so the third copy resumes where the first stopped. The three paths must
 * name three distinct files, and until the rename succeeds a guard unlinks the partly written
 * merge file on any exception. SiblingFileName derives the default TOC and merge names from the
 * document's name.
 */
#include "export/TOCSplice.h"

#include "export/TextFile.h"
#include "io/Fd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using varnel::io::TFd;

// Callers pass errno straight from the failed call, and strerror turns it into the reason at the
// end of the message.
[[noreturn]] void Raise(const std::string& What, const std::string& Name, int Errno)
{
    throw EFileError("Could not " + What + " file " + Name + ": " + std::strerror(Errno));
}

// Removes the merge file unless the splice got as far as moving it.
class TRemoveOnFailure {
public:
    explicit TRemoveOnFailure(const std::string& Name) : FName(Name) {}
    // Any exception thrown through SpliceTOC before Done() reaches this destructor, which then
    // removes the incomplete merge file.
    ~TRemoveOnFailure()
    {
        if (!FDone)
            ::unlink(FName.c_str());
    }
    void Done() { FDone = true; }

private:
    std::string FName;
    bool FDone = false;
};

// write() may accept fewer bytes than asked, so the loop advances by what was taken and retries on
// EINTR until all Size bytes are out.
void WriteAll(int To, const std::string& ToName, const char* Data, std::size_t Size)
{
    std::size_t done = 0;
    while (done < Size) {
        ssize_t n = ::write(To, Data + done, Size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Raise("write", ToName, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// Copies up to Limit bytes from the current position of From.
void Copy(int From, const std::string& FromName, int To, const std::string& ToName,
          std::uint64_t Limit)
{
    std::vector<char> buffer(64 * 1024);
    while (Limit > 0) {
        // Reads at most the remaining limit. For example, Limit 100000 reads 65536 bytes and then
        // 34464.
        std::size_t want = Limit < buffer.size() ? static_cast<std::size_t>(Limit) : buffer.size();
        ssize_t n = ::read(From, buffer.data(), want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Raise("read", FromName, errno);
        }
        // End of file ends the copy without error. With a 1000-byte document and InsertAt 5000,
        // the first copy stops at 1000, the TOC follows, and the last copy finds EOF at once, so
        // the TOC lands at the end.
        if (n == 0)
            return;
        WriteAll(To, ToName, buffer.data(), static_cast<std::size_t>(n));
        Limit -= static_cast<std::uint64_t>(n);
    }
}

// Comparing device and inode catches two different paths to one file, such as a hard link or a
// relative versus an absolute name.
bool SameFile(const struct stat& A, const struct stat& B)
{
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

} // namespace

std::string SiblingFileName(const std::string& FileName, const std::string& Extension)
{
    std::size_t slash = FileName.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = FileName.rfind('.');
    // A dot before the last slash belongs to a directory, not the name. "dir.v2/report" becomes
    // "dir.v2/report.toc".
    if (dot == std::string::npos || dot < nameStart)
        return FileName + Extension;
    // A name already ending in Extension gets it appended again, so "a.toc" becomes "a.toc.toc"
    // and the sibling never equals the file itself; "report.html" becomes "report.toc".
    if (FileName.compare(dot, std::string::npos, Extension) == 0)
        return FileName + Extension;
    return FileName.substr(0, dot) + Extension;
}

std::string TOCFileName(const std::string& MainFile)
{
    return SiblingFileName(MainFile, ".toc");
}

std::string MergeFileName(const std::string& MainFile)
{
    return SiblingFileName(MainFile, ".tmp");
}

void SpliceTOC(const std::string& MainFile, const std::string& TOCFile,
               const std::string& MergeFile, std::uint64_t InsertAt)
{
    // The full names are used only in messages; every open, stat and rename uses the names as
    // given.
    const std::string f = FullFileName(MainFile);
    const std::string t = FullFileName(TOCFile);
    const std::string m = FullFileName(MergeFile);

    // Both inputs are opened before the merge file exists, so a missing input fails without
    // creating anything.
    TFd main(::open(MainFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (main.Get() < 0)
        Raise("open", f, errno);
    TFd toc(::open(TOCFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (toc.Get() < 0)
        Raise("open", t, errno);

    // Writing the merge file over the document or the TOC would destroy
    // what is being copied.
    struct stat sf {}, st {}, sm {};
    if (::fstat(main.Get(), &sf) != 0)
        Raise("read", f, errno);
    if (::fstat(toc.Get(), &st) != 0)
        Raise("read", t, errno);
    // The merge file may not exist yet; only an existing one can alias an input.
    bool mergeExists = ::stat(MergeFile.c_str(), &sm) == 0;
    if (SameFile(sf, st) || (mergeExists && (SameFile(sm, sf) || SameFile(sm, st))))
        throw EFileError("Could not splice file " + t + " into " + f + " by way of " + m +
                         ": they are not three different files");

    // The merge file is moved over the document and removed on failure:
    // it must be an ordinary file, never a device or a pipe.
    if (mergeExists && !S_ISREG(sm.st_mode))
        throw EFileError("Could not create file " + m + ": not a regular file");
    TFd merge(::open(MergeFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (merge.Get() < 0)
        throw EFileError("Could not create file " + m);
    // The guard is armed only after the open succeeded, so a merge file that could not be opened
    // is left alone.
    TRemoveOnFailure cleanup(MergeFile);

    Copy(main.Get(), f, merge.Get(), m, InsertAt);
    Copy(toc.Get(), t, merge.Get(), m, std::numeric_limits<std::uint64_t>::max());
    Copy(main.Get(), f, merge.Get(), m, std::numeric_limits<std::uint64_t>::max());
    // The merge file's close result is checked because a delayed write error can show only there;
    // the read-only inputs are closed unchecked.
    if (!merge.Close())
        Raise("write", m, errno);
    main.Close();
    toc.Close();

    // rename() replaces the document in one step, so it is never missing
    // and stays whole when the move fails.
    if (::rename(MergeFile.c_str(), MainFile.c_str()) != 0) {
        // errno is copied first, since building the message allocates and may change it.
        int e = errno;
        throw EFileError("Could not rename file " + m + " to " + f + ": " + std::strerror(e));
    }
    // Disarmed right after the rename, since the merge file's name no longer holds the unfinished
    // copy.
    cleanup.Done();
    // The TOC is deleted last, so any earlier failure leaves it in place for another attempt.
    if (::unlink(TOCFile.c_str()) != 0)
        Raise("delete", t, errno);
}
