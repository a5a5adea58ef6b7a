// Files the drawing tests make unreadable to this process while they stay
// the same files to stat: they still open, but no byte of them can be read.
// A reader that reads one again fails as on a damaged file; one that serves
// what it read earlier does not notice.
#pragma once

#include <string>

namespace dfbtest
{

// From now on the path opens (open, open64, fopen, fopen64, and fdopen of
// what open gave), but read of it fails with EIO and the streams
// made for it fail every read, for the library and DirectFB alike.
void BlockFileReads(const std::string& path);
// Every path readable again.
void UnblockFileReads();

} // namespace dfbtest
