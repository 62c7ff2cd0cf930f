// SPDX-License-Identifier: MIT
// Prints the step table of the walk on the built-in list as Markdown, taken
// from the walk itself: each element reports when it is looked at and when it
// is moved, so that every row comes from what the real remove_zeros did. After
// the table, following a blank line, the moves in all.

#include "list.hpp"
#include "removal_cases.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

class Traced;

// Follows one walk over one list, a row for each look. A row is finished at
// the next look, or at the end, once what the step did to the list is known.
class Trace {
public:
    void follow(const std::vector<Traced>& list) { list_ = &list; }
    // Finishes the last row and lets go of the list.
    void stop()
    {
        finish();
        list_ = nullptr;
    }
    void look(const Traced& element);
    void moved() { ++moves_; }
    // The moves of each erase, "7 + 5 + ...", and their sum.
    [[nodiscard]] const std::string& moves_by_erase() const { return moves_by_erase_; }
    [[nodiscard]] long moves() const { return moves_; }

private:
    void finish();

    const std::vector<Traced>* list_ = nullptr;
    int step_ = 0;
    long moves_ = 0;
    // The step being followed, as it was at its look.
    bool looking_ = false;
    std::ptrdiff_t position_ = 0;
    std::int32_t value_ = 0;
    std::size_t size_ = 0;
    long moves_before_ = 0;
    std::string moves_by_erase_;
};

Trace& trace()
{
    static Trace current;
    return current;
}

class Traced {
public:
    explicit Traced(std::int32_t value) : value_{value} {}
    Traced(const Traced&) = default;
    Traced(Traced&&) = default;
    ~Traced() = default;

    Traced& operator=(const Traced& other) { return *this = Traced{other}; }
    Traced& operator=(Traced&& other) noexcept
    {
        trace().moved();
        value_ = other.value_;
        return *this;
    }

    friend bool operator==(const Traced& element, int zero)
    {
        trace().look(element);
        return element.value_ == zero;
    }

    [[nodiscard]] std::int32_t value() const { return value_; }

private:
    std::int32_t value_;
};

void Trace::look(const Traced& element)
{
    finish();
    looking_ = true;
    ++step_;
    position_ = std::distance(list_->data(), &element);
    value_ = element.value();
    size_ = list_->size();
    moves_before_ = moves_;
}

void Trace::finish()
{
    if (!looking_) {
        return;
    }
    looking_ = false;
    std::cout << "| " << step_ << " | " << position_ << " | " << value_ << " | ";
    if (list_->size() < size_) {
        const long erase_moves = moves_ - moves_before_;
        std::cout << "erase and stay (" << erase_moves << " moved)";
        moves_by_erase_.append(moves_by_erase_.empty() ? "" : " + ").append(std::to_string(erase_moves));
    } else {
        std::cout << "advance";
    }
    std::cout << " | ";
    const char* separator = "";
    for (const Traced& survivor : *list_) {
        std::cout << separator << survivor.value();
        separator = ", ";
    }
    std::cout << " |\n";
}

} // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): should the list fail to allocate, terminating is a failure
int main()
{
    // The program's own list, as the tests know it. Not std::ranges: libc++ 14
    // has no ranges algorithms.
    const std::vector<RemovalCase>& cases = removal_cases();
    const auto built_in = std::find_if(cases.begin(), cases.end(), [](const RemovalCase& test) {
        return std::string_view{test.name} == "built_in";
    });
    if (built_in == cases.end()) {
        std::cerr << "step_table: the test cases have no built_in list\n";
        return EXIT_FAILURE;
    }
    std::vector<Traced> list(built_in->before.begin(), built_in->before.end());
    trace().follow(list);
    std::cout << "| step | `position` | element there | the loop | the list after it |\n"
              << "|---|---|---|---|---|\n";
    remove_zeros(list);
    trace().stop();
    std::cout << "\nmoves in all: " << trace().moves_by_erase() << " = " << trace().moves() << '\n';
    std::cout.flush();
    return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}
