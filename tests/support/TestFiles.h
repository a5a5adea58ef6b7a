// Small file helpers shared by the test suites. Tests run inside the
// isolating launcher, so /tmp, /usr/local/etc and /sys are private tmpfs.
#pragma once

#include <initializer_list>
#include <string>

namespace testing_support
{

// Whole file as bytes; sets *exists (when given) to whether it could be read.
std::string ReadFile(const std::string& path, bool* exists = nullptr);
// Creates or truncates path (and its parent folders) with exactly these bytes.
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Files the process has open now.
int OpenFiles();
// A new empty folder under /tmp.
std::string MakeTempDir(const std::string& stem);
// Replaces what /proc/cpuinfo shows inside the test's namespace.
void SetCpuInfo(const std::string& text);
// Path of a file in the source tree (tests/data and the like).
std::string SourcePath(const std::string& relative);

// Runs a program with arguments, stdout captured; returns its exit status
// (or -1 when it did not exit normally).
int RunProgram(const std::string& program, const std::initializer_list<std::string>& args,
               std::string* out = nullptr);

} // namespace testing_support
