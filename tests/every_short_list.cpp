// SPDX-License-Identifier: MIT
// The walk on every list of up to 16 elements, each of them a zero or a value
// no other element has, with elements that count how often each is looked at
// and assigned. A walk can leave the right list and still not be the walk: it
// may look at elements again, or move them fewer times than erasing each zero
// in place does. No GoogleTest: this program is also built with the standard
// library checking its iterators, and a prebuilt GoogleTest cannot be linked
// with that.

#include "list.hpp"
#include "no_error_dialogs.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t longest = 16;

// What the walk has done to the elements of the list being walked.
struct Tally {
    std::array<int, longest> looks{}; // comparisons with 0, by the element's original place
    std::size_t all_looks = 0;
    long assignments = 0;
};

Tally& tally()
{
    static Tally current;
    return current;
}

// A walk that runs past the end looks at what is no element of the list, and
// may walk on through memory for a long time: it is stopped at once, at an
// element with no place in the list, or at more looks than starting again
// after every element would make.
void count_look(std::size_t origin)
{
    if (origin >= longest || ++tally().all_looks > longest * longest) {
        std::cout << "the walk ran past the end of a list, looking at what is not in it\n";
        std::cout.flush();
        std::_Exit(EXIT_FAILURE);
    }
    ++tally().looks.at(origin);
}

// A list of one length, with a zero at each place whose bit is set in
// `zeros`, and elsewhere a value of that place's own, negative at the odd
// places.
struct Shape {
    std::size_t length;
    unsigned long zeros;
};

std::int32_t value_at(const Shape& shape, std::size_t place)
{
    if (((shape.zeros >> place) & 1U) != 0) {
        return 0;
    }
    const auto magnitude = static_cast<std::int32_t>(place + 1);
    return place % 2 == 0 ? magnitude : -magnitude;
}

// An element that carries its original place wherever it is moved, so that a
// survivor is known to be the original element and not merely an equal value.
class Counted {
public:
    Counted(const Shape& shape, std::size_t origin) : value_{value_at(shape, origin)}, origin_{origin} {}
    Counted(const Counted&) = default;
    Counted(Counted&&) = default;
    ~Counted() = default;

    Counted& operator=(const Counted& other) { return *this = Counted{other}; }
    Counted& operator=(Counted&& other) noexcept
    {
        ++tally().assignments;
        value_ = other.value_;
        origin_ = other.origin_;
        return *this;
    }

    friend bool operator==(const Counted& element, int zero)
    {
        count_look(element.origin_);
        return element.value_ == zero;
    }

    [[nodiscard]] std::int32_t value() const { return value_; }
    [[nodiscard]] std::size_t origin() const { return origin_; }

private:
    std::int32_t value_;
    std::size_t origin_;
};

// Walks one list and says what was wrong, or nothing.
std::string walk(const Shape& shape)
{
    std::vector<Counted> list;
    list.reserve(shape.length);
    std::vector<std::size_t> survivors;
    long moves = 0; // each erase assigns once to each element after it
    for (std::size_t origin = 0; origin < shape.length; ++origin) {
        list.emplace_back(shape, origin);
        if (value_at(shape, origin) != 0) {
            survivors.push_back(origin);
        } else {
            moves += static_cast<long>(shape.length - 1 - origin);
        }
    }
    const Counted* const storage = list.data();
    const std::size_t capacity = list.capacity();
    tally() = Tally{};

    remove_zeros(list);

    std::ostringstream wrong;
    bool kept = list.size() == survivors.size();
    for (std::size_t place = 0; kept && place < list.size(); ++place) {
        kept = list[place].origin() == survivors[place] &&
               list[place].value() == value_at(shape, survivors[place]);
    }
    if (!kept) {
        wrong << " the survivors are not the original non-zero elements in order;";
    }
    for (std::size_t origin = 0; origin < shape.length; ++origin) {
        if (tally().looks.at(origin) != 1) {
            wrong << " element " << origin << " was looked at " << tally().looks.at(origin) << " times;";
        }
    }
    if (tally().assignments != moves) {
        wrong << ' ' << tally().assignments << " assignments where erasing each zero makes " << moves << ';';
    }
    if (list.data() != storage || list.capacity() != capacity) {
        wrong << " the storage changed;";
    }
    return wrong.str();
}

} // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): should a list fail to allocate, terminating fails the test
int main()
{
    send_debug_reports_to_stderr();
    constexpr int shown = 10;
    int failures = 0;
    long lists = 0;
    for (std::size_t length = 0; length <= longest; ++length) {
        for (unsigned long zeros = 0; zeros < (1UL << length); ++zeros) {
            ++lists;
            const Shape shape{length, zeros};
            const std::string wrong = walk(shape);
            if (wrong.empty()) {
                continue;
            }
            if (++failures <= shown) {
                std::cout << '[';
                for (std::size_t place = 0; place < length; ++place) {
                    std::cout << (place == 0 ? "" : ", ") << value_at(shape, place);
                }
                std::cout << "]:" << wrong << '\n';
            }
        }
    }
    std::cout << lists - failures << " of " << lists << " lists of up to " << longest
              << " elements: each element looked at once, the tail moved by each erase, in place\n";
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
