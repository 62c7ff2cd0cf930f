// Runs the built program as a separate process, the way a user would.

#include "case_name.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Each test starts the built program through posix_spawn with a chosen argument list, environment
// and destination for standard output, then checks what it wrote and how it ended. run_program
// ties the pieces together: it records the redirections in a FileActions, resets SIGPIPE through
// Attributes, spawns, waits, and reads the child's temporary files back into an Outcome. A failed
// spawn, wait or read is thrown as std::system_error, so trouble in the setup shows up as an
// exception and not as wrong output from the program.
constexpr const char* expected_output = "\n  5, 1, 0, -1, 0, 3, 0, 0, -4, 0\n"
                                        "\n  5, 1, -1, 3, -4\n";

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

// Owns one file descriptor.
class Descriptor {
public:
    // Takes ownership of the result of an open-like call. Build it directly from that call: a
    // negative value is reported through errno, which any call in between could overwrite.
    explicit Descriptor(int descriptor) : descriptor_{descriptor}
    {
        if (descriptor_ < 0) {
            fail(errno, "open");
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // The source is left holding -1, which the destructor skips, so the descriptor is closed once,
    // by its last owner.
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
    // mkostemp overwrites the six X's in place, so the path has to be a writable string, and
    // unlink then sees the name really used.
    std::string path = (std::filesystem::temp_directory_path() / "remove-zeros-test-XXXXXX").string();
    // Close-on-exec keeps this descriptor itself out of the child. The copy that dup2 makes there
    // does not carry the flag, so the redirected stream survives the exec.
    Descriptor file{::mkostemp(path.data(), O_CLOEXEC)};
    ::unlink(path.c_str());
    return file;
}

// Reads from an explicit offset with pread, because the child's descriptor shares its file
// position with this one and its writes have moved that to the end. A file of 5000 bytes takes
// three reads: 4096, 904, then 0, which ends the loop.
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

// Where the child's standard output goes.
enum class Output { captured, full_device, closed, pipe_without_reader };

// run_program fills in either exit_code or signal and leaves the other at its default.
struct Outcome {
    std::string out;
    std::string err;
    int exit_code = -1; // -1 when a signal ended the process
    int signal = 0;
};

// Records what the child does to its descriptors between being created and running the program.
// Nothing happens in this process when an action is added; the child carries them out in the order
// they were added.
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
    // The child starts with SIGPIPE at its default, whatever the test runner has.
    Attributes()
    {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        check(posix_spawnattr_init(&attributes_), "posix_spawnattr_init");
        check(posix_spawnattr_setsigdefault(&attributes_, &defaults), "posix_spawnattr_setsigdefault");
        // Without this flag posix_spawn ignores the signal set stored above.
        check(posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF), "posix_spawnattr_setflags");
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

// The result borrows the strings' buffers, so the strings must outlive it and stay unmodified. An
// empty list gives just the null pointer, which is a valid empty environment.
std::vector<char*> null_terminated(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    std::ranges::transform(strings, std::back_inserter(pointers),
                           [](std::string& text) { return text.data(); });
    pointers.push_back(nullptr);
    return pointers;
}

// What a program usually finds in its environment, the same wherever the tests run.
std::vector<std::string> usual_environment()
{
    return {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/nonexistent", "LANG=C.UTF-8", "TERM=dumb"};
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
        Descriptor device{::open("/dev/full", O_WRONLY | O_CLOEXEC)};
        // Only the descriptor's number is recorded here, so it must still be open when posix_spawn
        // runs; that is why the device is returned to the caller.
        actions.dup2(device.get(), STDOUT_FILENO);
        return device;
    }
    case Output::closed:
        // The child starts without descriptor 1, so its writes there fail with EBADF.
        actions.close(STDOUT_FILENO);
        return std::nullopt;
    case Output::pipe_without_reader: {
        std::array<int, 2> ends{};
        if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
            fail(errno, "pipe2");
        }
        // This closes before the child is spawned, so the pipe has no reader by the child's first
        // write, whatever the timing.
        const Descriptor reader{ends[0]}; // closed on return: nobody will read
        Descriptor writer{ends[1]};
        actions.dup2(writer.get(), STDOUT_FILENO);
        return writer;
    }
    }
    return std::nullopt;
}

// Runs the program with exactly these arguments and environment.
Outcome run_program(std::vector<std::string> arguments, std::vector<std::string> environment,
                    Output output = Output::captured)
{
    const Descriptor out = temporary_file();
    const Descriptor err = temporary_file();
    FileActions actions;
    actions.dup2(err.get(), STDERR_FILENO);
    std::optional<Descriptor> far_end = route_output(output, out, actions);

    // By convention argv[0] is the program itself. It goes in before the pointers are taken, since
    // inserting may move the strings.
    arguments.insert(arguments.begin(), REMOVE_ZEROS_PROGRAM);
    const std::vector<char*> argv = null_terminated(arguments);
    const std::vector<char*> envp = null_terminated(environment);
    const Attributes attributes;
    pid_t child = 0;
    check(::posix_spawn(&child, REMOVE_ZEROS_PROGRAM, actions.get(), attributes.get(), argv.data(),
                        envp.data()),
          "posix_spawn");
    far_end.reset();

    int status = 0;
    // A signal handled in this process can interrupt the wait; the child is still there to be
    // waited for, so the call is repeated.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail(errno, "waitpid");
        }
    }

    // Read after the wait, when the child has finished writing. The two fields not listed keep
    // their defaults, -1 and 0.
    Outcome run{contents(out), contents(err)};
    if (WIFEXITED(status)) {
        run.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

struct InputCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

class ProgramInputTest : public testing::TestWithParam<InputCase> {};

TEST_P(ProgramInputTest, WritesTheTwoLinesAndSucceedsWhateverItIsGiven)
{
    const Outcome run = run_program(GetParam().arguments, GetParam().environment);
    EXPECT_EQ(run.out, expected_output);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
}

// Takes the environment by value, so the caller's list is not changed.
std::vector<std::string> with(std::vector<std::string> environment, std::string entry)
{
    environment.push_back(std::move(entry));
    return environment;
}

// The 100,000-byte argument stays below the 131,072 bytes Linux allows for a single one with 4 KiB
// pages; a longer string could make the spawn itself fail.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ProgramInputTest,
    testing::Values(
        InputCase{"no_arguments", {}, usual_environment()},
        InputCase{"empty_arguments", {"", ""}, usual_environment()},
        InputCase{"option_like_arguments", {"--help", "-h", "--version", "-", "--"}, usual_environment()},
        InputCase{"bytes_that_are_not_utf8", {"\xff\xfe", "\xc3\x28", "\x80"}, usual_environment()},
        InputCase{"very_long_argument", {std::string(100'000, '0')}, usual_environment()},
        InputCase{"many_arguments", std::vector<std::string>(10'000, "0"), usual_environment()},
        InputCase{"empty_environment", {}, {}},
        InputCase{"odd_environment", {}, {"=", "NO_EQUALS_SIGN", "\xff=\xfe"}},
        InputCase{"foreign_locale", {}, with(usual_environment(), "LC_ALL=de_DE.UTF-8")}),
    CaseName{});

struct LostOutputCase {
    const char* name;
    Output output;
    // The errno value that the program's failed write is expected to meet.
    int error;
};

class ProgramLostOutputTest : public testing::TestWithParam<LostOutputCase> {};

// The expected text is built from the error number, not spelled out, because the wording belongs
// to the C library. With glibc, ENOSPC gives "No space left on device" after the prefix.
TEST_P(ProgramLostOutputTest, SaysWhyOnStandardErrorAndFails)
{
    const Outcome run = run_program({}, usual_environment(), GetParam().output);
    EXPECT_EQ(run.err,
              "remove-zeros: write error: " + std::generic_category().message(GetParam().error) + "\n");
    EXPECT_EQ(run.exit_code, EXIT_FAILURE);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ProgramLostOutputTest,
                         testing::Values(LostOutputCase{"full_device", Output::full_device, ENOSPC},
                                         LostOutputCase{"closed", Output::closed, EBADF}),
                         CaseName{});

// Like any filter, it ends quietly when whoever read its output has gone.
TEST(ProgramBrokenPipeTest, EndsOnSigpipeWithoutAMessage)
{
    const Outcome run = run_program({}, usual_environment(), Output::pipe_without_reader);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.err, "");
}

} // namespace
