#pragma once
// TFd owns one file descriptor and closes it when it goes; Close() closes
// it now and says whether the close succeeded (a delayed write error shows
// there).
#include <unistd.h>

namespace varnel::io {

class TFd {
public:
    TFd() = default;
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;

    int Get() const { return FFd; }
    bool IsOpen() const { return FFd >= 0; }
    // Takes Fd, closing the one held before.
    void Reset(int Fd)
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = Fd;
    }
    // Closes now; true when the close succeeded (errno tells otherwise).
    bool Close()
    {
        const int fd = FFd;
        FFd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int FFd = -1;
};

} // namespace varnel::io
