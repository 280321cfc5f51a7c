#pragma once
// The root of every error Varnel raises. Each layer derives its own errors
// from it (EIB_Error for the client and dataset layers, EFileError for
// files, EXMLError, EScriptError, EProfileWriteError ...), so a caller can
// catch everything of ours in one place and tell it from a bug in a
// library. Messages are complete sentences meant for the user.
#include <stdexcept>
#include <string>

namespace varnel::io {

class EVarnelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be created, written, read, renamed or deleted. The
// message names the file.
class EFileError : public EVarnelError {
public:
    using EVarnelError::EVarnelError;
};

} // namespace varnel::io
