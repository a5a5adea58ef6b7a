// Things that stand where a file is expected (a FIFO, a directory, a
// character device, a socket), and a bounded call of code that may wait on
// one: the cases of the suites that check such a file is refused at once.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testing_support
{

enum class NotAFile { Fifo, Directory, Device, Socket };

struct NotAFileCase {
    NotAFile kind;
    const char* name; // for the case's trace
    const char* said; // as the refusal names it: "a FIFO", ...
};

// Every kind: a FIFO with no writer, a directory, /dev/zero (by a symbolic
// link at the path) and a bound Unix socket.
extern const NotAFileCase kNotAFiles[4];

// Puts that kind of thing at path (nothing may be there); false when it
// cannot be made.
bool PutNotAFile(const std::string& path, NotAFile kind);
// Removes what PutNotAFile put at path.
void RemoveNotAFile(const std::string& path);
// Whether what is at path (not followed) is still that kind of thing.
bool IsNotAFile(const std::string& path, NotAFile kind);

// Runs call on a thread of its own and gives how long the call itself took
// (measured around it, on that thread, on the monotonic clock). A call still
// running after `patience` waits on one of the FIFOs at `fifos`: they are
// let go (opened at both ends and closed again, so an open returns and a
// read ends) until it returns, so a regression fails the check on the time
// instead of hanging the suite; one still running after six times
// `patience` ends the process with a message.
std::chrono::microseconds TimeBounded(const std::function<void()>& call,
                                      const std::vector<std::string>& fifos,
                                      std::chrono::milliseconds patience = std::chrono::seconds(5));

} // namespace testing_support
