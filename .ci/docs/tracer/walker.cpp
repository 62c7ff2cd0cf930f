// SPDX-License-Identifier: MIT
// The program the tracer (trace.py) runs under gdb: one walk on the built-in
// list, the walk named by its only argument: remove-zeros, the program's own,
// or a slug of .ci/wrong-walks/plant-wrong-walks.sh --print-header. Its
// elements report each look and each move on file descriptor 3, as they
// happen, a line each, written straight to it: when the library's checking
// stops a walk it aborts the process, and whatever a buffer held would be
// lost. The debugger reads the lines between two lines of the walk.
//   look PLACE ORIGIN VALUE ...   an element looked at, and the list then
//   move FROM TO                  an element moved from one place to another
//   end ORIGIN VALUE ...          the list the walk leaves
// ORIGIN is the place an element started at, which it keeps wherever it is
// moved, so that the elements a walk went past are known.
// With --lists it prints the built-in list and the list the walk must leave,
// a line each, and walks nothing.
// Usage: walker SLUG 3>EVENTS | walker --lists

#include "list.hpp"
#include "removal_cases.hpp"
#include "wrong_walks.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#if !defined(__GLIBCXX__) || !defined(_GLIBCXX_DEBUG)
#error "the tracer reads libstdc++'s iterator checking: build the walker with -D_GLIBCXX_DEBUG"
#endif

namespace {

constexpr int events = 3;

class Traced;

// The list while it is walked; no element reports outside a walk.
const std::vector<Traced>*& walked()
{
    static const std::vector<Traced>* list = nullptr;
    return list;
}

// A line of words and numbers, sent whole with one write.
class Line {
public:
    explicit Line(std::string_view word) { add(word); }
    Line& add(std::string_view word)
    {
        if (used_ != 0) {
            put(" ");
        }
        put(word);
        return *this;
    }
    Line& add(std::ptrdiff_t number)
    {
        std::array<char, 24> digits{};
        const auto [end, error] = std::to_chars(digits.begin(), digits.end(), number);
        return add(error == std::errc{}
                       ? std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()))
                       : std::string_view{"?"});
    }
    void send()
    {
        put("\n");
        std::size_t sent = 0;
        while (sent < used_) {
            const ssize_t written =
                ::write(events, std::next(text_.data(), static_cast<std::ptrdiff_t>(sent)), used_ - sent);
            if (written <= 0) {
                std::_Exit(EXIT_FAILURE);
            }
            sent += static_cast<std::size_t>(written);
        }
    }

private:
    void put(std::string_view text)
    {
        const std::size_t room = text_.size() - used_;
        if (text.size() > room) {
            std::_Exit(EXIT_FAILURE);
        }
        std::copy(text.begin(), text.end(), std::next(text_.begin(), static_cast<std::ptrdiff_t>(used_)));
        used_ += text.size();
    }

    std::array<char, 1024> text_{};
    std::size_t used_ = 0;
};

std::ptrdiff_t place_of(const Traced* element);

// An element as the list starts with it: the place it starts at, and its value.
struct Start {
    std::ptrdiff_t origin = 0;
    std::int32_t value = 0;
};

// An element of the list: its value, and the place it started at.
class Traced {
public:
    explicit Traced(Start start) : value_{start.value}, origin_{start.origin} {}
    Traced(const Traced&) = default;
    Traced(Traced&&) = default;
    ~Traced() = default;

    Traced& operator=(const Traced& other)
    {
        if (this != &other) {
            report_move(other);
        }
        return *this;
    }
    Traced& operator=(Traced&& other) noexcept
    {
        report_move(other);
        return *this;
    }

    friend bool operator==(const Traced& element, int zero)
    {
        if (walked() != nullptr) {
            Line look{"look"};
            look.add(place_of(&element));
            add_list(look, *walked()).send();
        }
        return element.value_ == zero;
    }

    static Line& add_list(Line& line, const std::vector<Traced>& list)
    {
        // Through data(): the checked iterators would count as the walk's.
        const std::span<const Traced> elements{list.data(), list.size()};
        for (const Traced& element : elements) {
            line.add(element.origin_).add(element.value_);
        }
        return line;
    }

private:
    void report_move(const Traced& other)
    {
        if (walked() != nullptr) {
            Line{"move"}.add(place_of(&other)).add(place_of(this)).send();
        }
        value_ = other.value_;
        origin_ = other.origin_;
    }

    std::int32_t value_;
    std::ptrdiff_t origin_;
};

// The place of an element in the list's storage, or -1 for one outside it,
// such as a temporary. std::less orders pointers into different objects too.
std::ptrdiff_t place_of(const Traced* element)
{
    const Traced* first = walked()->data();
    const Traced* last = std::next(first, static_cast<std::ptrdiff_t>(walked()->capacity()));
    if (std::less<>{}(element, first) || !std::less<>{}(element, last)) {
        return -1;
    }
    return std::distance(first, element);
}

using Walk = void (*)(std::vector<Traced>&);

Walk walk_named(std::string_view slug)
{
    if (slug == "remove-zeros") {
        return &remove_zeros<Traced>;
    }
    const auto& all = wrong_walks::all<Traced>();
    const auto found =
        std::find_if(all.begin(), all.end(), [slug](const auto& wrong) { return wrong.slug == slug; });
    return found == all.end() ? nullptr : found->walk;
}

} // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): should the list fail to allocate, terminating is a failure
int main(int argc, char** argv)
{
    const std::span<char*> arguments{argv, static_cast<std::size_t>(argc)};
    const bool lists = arguments.size() == 2 && std::string_view{arguments[1]} == "--lists";
    const Walk walk = arguments.size() == 2 && !lists ? walk_named(arguments[1]) : nullptr;
    if (walk == nullptr && !lists) {
        std::cerr << "usage: walker remove-zeros|SLUG 3>EVENTS | walker --lists\n";
        return 2;
    }
    // The program's own list, as the tests know it.
    const std::vector<RemovalCase>& cases = removal_cases();
    const auto built_in = std::find_if(cases.begin(), cases.end(), [](const RemovalCase& test) {
        return std::string_view{test.name} == "built_in";
    });
    if (built_in == cases.end()) {
        std::cerr << "walker: the test cases have no built_in list\n";
        return EXIT_FAILURE;
    }
    if (lists) {
        for (const auto* values : {&built_in->before, &built_in->after}) {
            const char* separator = "";
            for (const std::int32_t value : *values) {
                std::cout << separator << value;
                separator = " ";
            }
            std::cout << '\n';
        }
        return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    std::vector<Traced> list;
    list.reserve(built_in->before.size());
    for (const std::int32_t value : built_in->before) {
        list.emplace_back(Start{std::ssize(list), value});
    }
    walked() = &list;
    walk(list);
    walked() = nullptr;
    Line end{"end"};
    Traced::add_list(end, list).send();
    return EXIT_SUCCESS;
}
