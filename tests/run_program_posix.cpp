// SPDX-License-Identifier: MIT
// Starts the program with posix_spawn, through the emulator when it was built
// for another processor, its standard output and error going into files of
// their own.

#include "run_program_posix.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void fail(int error, const char* what)
{
    throw std::system_error{error, std::generic_category(), what};
}

// For the posix_spawn family, which return an error number instead of setting errno.
void check(int error, const char* what)
{
    if (error != 0) {
        fail(error, what);
    }
}

// Owns one file descriptor, and keeps it out of any program started later but
// the one it is handed to. (Without pipe2 or mkostemp, which not every system has.)
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_{descriptor}
    {
        if (descriptor_ < 0) {
            fail(errno, "open");
        }
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): fcntl(2) is declared variadic
        if (::fcntl(descriptor_, F_SETFD, FD_CLOEXEC) != 0) {
            fail(errno, "fcntl");
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : descriptor_{std::exchange(other.descriptor_, -1)} {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }

    [[nodiscard]] int get() const { return descriptor_; }

private:
    int descriptor_;
};

// An anonymous file for the child to write into; it has no name once open.
Descriptor temporary_file()
{
    std::string path = (std::filesystem::temp_directory_path() / "remove-zeros-test-XXXXXX").string();
    Descriptor file{::mkstemp(path.data())};
    ::unlink(path.c_str());
    return file;
}

std::string contents(const Descriptor& file)
{
    std::string text;
    std::array<char, 4096> chunk{};
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(file.get(), chunk.data(), chunk.size(), offset);
        if (count < 0) {
            fail(errno, "pread");
        }
        if (count == 0) {
            return text;
        }
        text.append(chunk.data(), static_cast<std::size_t>(count));
        offset += count;
    }
}

class FileActions {
public:
    FileActions() { check(posix_spawn_file_actions_init(&actions_), "posix_spawn_file_actions_init"); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    FileActions(FileActions&&) = delete;
    FileActions& operator=(FileActions&&) = delete;
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }

    void dup2(int source, int target)
    {
        check(posix_spawn_file_actions_adddup2(&actions_, source, target),
              "posix_spawn_file_actions_adddup2");
    }
    void close(int descriptor)
    {
        check(posix_spawn_file_actions_addclose(&actions_, descriptor), "posix_spawn_file_actions_addclose");
    }
    [[nodiscard]] const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

class Attributes {
public:
    // An ignored signal stays ignored in the child, so only the default needs
    // setting: then the child has it whatever the test runner has.
    explicit Attributes(Sigpipe sigpipe)
    {
        check(posix_spawnattr_init(&attributes_), "posix_spawnattr_init");
        if (sigpipe == Sigpipe::default_action) {
            sigset_t defaults;
            sigemptyset(&defaults);
            sigaddset(&defaults, SIGPIPE);
            check(posix_spawnattr_setsigdefault(&attributes_, &defaults), "posix_spawnattr_setsigdefault");
            check(posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF), "posix_spawnattr_setflags");
        }
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    Attributes(Attributes&&) = delete;
    Attributes& operator=(Attributes&&) = delete;
    ~Attributes() { posix_spawnattr_destroy(&attributes_); }

    [[nodiscard]] const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
};

// Ignores SIGPIPE in this process for as long as it lives, so that a child
// started meanwhile inherits that, as it would from a service manager.
class IgnoredSigpipe {
public:
    IgnoredSigpipe()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN; // NOLINT(cppcoreguidelines-pro-type-union-access): POSIX's own layout
        sigemptyset(&ignore.sa_mask);
        if (::sigaction(SIGPIPE, &ignore, &saved_) != 0) {
            fail(errno, "sigaction");
        }
    }
    IgnoredSigpipe(const IgnoredSigpipe&) = delete;
    IgnoredSigpipe& operator=(const IgnoredSigpipe&) = delete;
    IgnoredSigpipe(IgnoredSigpipe&&) = delete;
    IgnoredSigpipe& operator=(IgnoredSigpipe&&) = delete;
    ~IgnoredSigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }

private:
    struct sigaction saved_ {};
};

std::vector<char*> null_terminated(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    std::transform(strings.begin(), strings.end(), std::back_inserter(pointers),
                   [](std::string& text) { return text.data(); });
    pointers.push_back(nullptr);
    return pointers;
}

// Points the child's standard output where `output` says. What it returns is
// the far end of that output, which stays open here until the child has started.
std::optional<Descriptor> route_output(Output output, const Descriptor& captured, FileActions& actions)
{
    switch (output) {
    case Output::captured:
        actions.dup2(captured.get(), STDOUT_FILENO);
        return std::nullopt;
    case Output::full_device: {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open(2) is declared variadic
        Descriptor device{::open("/dev/full", O_WRONLY)};
        actions.dup2(device.get(), STDOUT_FILENO);
        return device;
    }
    case Output::closed:
        actions.close(STDOUT_FILENO);
        return std::nullopt;
    case Output::pipe_without_reader: {
        std::array<int, 2> ends{};
        if (::pipe(ends.data()) != 0) {
            fail(errno, "pipe");
        }
        const Descriptor reader{ends[0]}; // closed on return: nobody will read
        Descriptor writer{ends[1]};
        actions.dup2(writer.get(), STDOUT_FILENO);
        return writer;
    }
    }
    return std::nullopt;
}

// The emulator's words, if the program runs under one, then the program's own.
std::vector<std::string> command(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{REMOVE_ZEROS_EMULATOR};
    words.emplace_back(REMOVE_ZEROS_PROGRAM);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// A program that never ran has no exit status of its own to report.
[[noreturn]] void could_not_start(const std::string& reason)
{
    std::string line = "could not start";
    for (const std::string& word : command({})) {
        line += ' ' + word;
    }
    throw std::runtime_error{line + ": " + reason};
}

pid_t spawn(const Launch& launch, const FileActions& actions)
{
    std::vector<std::string> arguments = command(launch.arguments);
    std::vector<std::string> environment = launch.environment;
    const std::vector<char*> argv = null_terminated(arguments);
    const std::vector<char*> envp = null_terminated(environment);
    const Attributes attributes{launch.sigpipe};
    std::optional<IgnoredSigpipe> ignored;
    if (launch.sigpipe == Sigpipe::ignored) {
        ignored.emplace();
    }
    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, argv.front(), actions.get(), attributes.get(), argv.data(), envp.data());
    if (error != 0) {
        could_not_start(std::generic_category().message(error));
    }
    return child;
}

} // namespace

std::vector<std::string> usual_environment()
{
    return {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/nonexistent", "LANG=C.UTF-8", "TERM=dumb"};
}

Outcome run_program(const Launch& launch)
{
    const Descriptor out = temporary_file();
    const Descriptor err = temporary_file();
    FileActions actions;
    actions.dup2(err.get(), STDERR_FILENO);
    std::optional<Descriptor> far_end = route_output(launch.output, out, actions);

    const pid_t child = spawn(launch, actions);
    far_end.reset();

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail(errno, "waitpid");
        }
    }

    // posix_spawn may return before the child has tried to run the program,
    // and then a failure shows only as exit status 127 (POSIX says so). Under
    // qemu-user, which turns the vfork inside it into a fork, it always does.
    // The program itself exits with 0 or 1.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        could_not_start("exit status 127, which posix_spawn's child gives when it cannot run the program");
    }

    Outcome run{contents(out), contents(err)};
    if (WIFEXITED(status)) {
        run.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

Outcome run_program()
{
    return run_program(Launch{});
}
