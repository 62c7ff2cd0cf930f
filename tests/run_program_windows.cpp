// SPDX-License-Identifier: MIT
// Starts the program with CreateProcess, its standard output and error going
// into files of their own.

#include "run_program.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <array>
#include <string>
#include <system_error>
#include <utility>

namespace {

// Turns the calling thread's last error code into an exception, so it has to run straight after
// the failed call, before another API call can overwrite that code.
[[noreturn]] void fail(const char* what)
{
    throw std::system_error{static_cast<int>(::GetLastError()), std::system_category(), what};
}

// Owns one handle.
class Handle {
public:
    explicit Handle(HANDLE handle, const char* what) : handle_{handle}
    {
        // Both values mean failure: CreateFileA returns INVALID_HANDLE_VALUE, while other calls
        // leave a null handle. A constructed Handle therefore starts out holding something to
        // close.
        if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
            fail(what);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // The source is left null, which its destructor skips, so the handle is closed once.
    Handle(Handle&& other) noexcept : handle_{std::exchange(other.handle_, nullptr)} {}
    Handle& operator=(Handle&&) = delete;
    ~Handle()
    {
        if (handle_ != nullptr) {
            ::CloseHandle(handle_);
        }
    }

    [[nodiscard]] HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// A file for the child to write into, which the child inherits and which goes
// away with the last handle to it.
Handle temporary_file()
{
    std::array<char, MAX_PATH + 1> directory{};
    if (::GetTempPathA(static_cast<DWORD>(directory.size()), directory.data()) == 0) {
        fail("GetTempPathA");
    }
    std::array<char, MAX_PATH> path{};
    // Passing 0 makes the call pick an unused name and create an empty file under it, which is why
    // CREATE_ALWAYS below can open a file that already exists.
    if (::GetTempFileNameA(directory.data(), "rz", 0, path.data()) == 0) {
        fail("GetTempFileNameA");
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return Handle{::CreateFileA(path.data(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr),
                  "CreateFileA"};
}

std::string contents(const Handle& file)
{
    // The child wrote through an inherited handle that shares this one's file position, so reading
    // without rewinding would begin where its output ended.
    if (::SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0) {
        fail("SetFilePointerEx");
    }
    std::string text;
    std::array<char, 4096> chunk{};
    for (;;) {
        DWORD count = 0;
        if (::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &count, nullptr) == 0) {
            fail("ReadFile");
        }
        // A successful read of zero bytes marks the end of the file.
        if (count == 0) {
            return text;
        }
        // Passing the count keeps any zero bytes in the output and leaves out stale bytes from an
        // earlier, longer read.
        text.append(chunk.data(), count);
    }
}

} // namespace

Outcome run_program()
{
    const Handle out = temporary_file();
    const Handle err = temporary_file();

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr; // it reads nothing
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();

    // The child inherits every inheritable handle; the two files are the only ones made here.
    std::string command_line = std::string{"\""} + REMOVE_ZEROS_PROGRAM + "\"";
    PROCESS_INFORMATION started{};
    // TRUE lets the child inherit the handles named in startup; without it they would mean nothing
    // there.
    if (::CreateProcessA(REMOVE_ZEROS_PROGRAM, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         nullptr, &startup, &started) == 0) {
        fail("CreateProcessA");
    }
    const Handle process{started.hProcess, "CreateProcessA"};
    const Handle thread{started.hThread, "CreateProcessA"};

    // The output is read only after the child has exited, when nothing more of its own can arrive.
    // Files, unlike pipes, cannot fill up and block it meanwhile.
    if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) {
        fail("WaitForSingleObject");
    }
    DWORD code = 0;
    if (::GetExitCodeProcess(process.get(), &code) == 0) {
        fail("GetExitCodeProcess");
    }

    Outcome run{contents(out), contents(err)};
    // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
    run.exit_code = static_cast<int>(code);
    return run;
}
