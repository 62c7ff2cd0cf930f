// SPDX-License-Identifier: MIT
// Follows the walk on the built-in list and prints what it did, taken from the
// walk itself: each element reports when it is looked at and when it is moved,
// and where it sits in the vector, so that everything printed comes from what
// the real remove_zeros did.
//   --table  the step table, as Markdown (the default)
//   --moves  the moves of each erase and their sum: "7 + 5 + ... = 17"
//   --svg    a picture of the vector at each erase, as SVG 1.1
// Usage: step-table [--table|--moves|--svg]

#include "list.hpp"
#include "removal_cases.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

class Traced;

// One look at an element, and what the step did to the list.
struct Step {
    int number = 0;
    std::ptrdiff_t position = 0;
    std::int32_t value = 0;
    std::vector<std::int32_t> before;
    std::vector<std::int32_t> after;
    // Each element moved by the step, from its place to the one it moved to.
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> moves;
    bool erased = false;
    // Whether the elements stayed in the storage they were in at the look.
    bool same_storage = true;
    // Where the walk's iterator is once the step is done: the place it looks
    // at next, or end() where the walk stops. After an erase, the walk stays,
    // so this is where erase's result points.
    std::ptrdiff_t next = 0;
};

// Follows one walk over one list, a step for each look. A step is finished at
// the next look, or at the end, once what it did to the list is known.
class Trace {
public:
    void follow(const std::vector<Traced>& list) { list_ = &list; }
    // Finishes the last step and lets go of the list.
    void stop()
    {
        finish();
        list_ = nullptr;
    }
    void look(const Traced& element);
    void moved(const Traced& source, const Traced& target);
    [[nodiscard]] const std::vector<Step>& steps() const { return steps_; }

private:
    void finish();
    [[nodiscard]] std::vector<std::int32_t> values() const;
    // The place of an element in the list, or -1 for one outside it, such as
    // the temporary of a copy.
    [[nodiscard]] std::ptrdiff_t place(const Traced& element) const;

    const std::vector<Traced>* list_ = nullptr;
    const Traced* storage_ = nullptr;
    std::vector<Step> steps_;
    bool looking_ = false;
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
        trace().moved(other, *this);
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

std::vector<std::int32_t> Trace::values() const
{
    std::vector<std::int32_t> result;
    result.reserve(list_->size());
    for (const Traced& element : *list_) {
        result.push_back(element.value());
    }
    return result;
}

std::ptrdiff_t Trace::place(const Traced& element) const
{
    // std::less orders pointers into different objects too, where < may not.
    const Traced* first = list_->data();
    const Traced* last = std::next(first, static_cast<std::ptrdiff_t>(list_->capacity()));
    if (std::less<>{}(&element, first) || !std::less<>{}(&element, last)) {
        return -1;
    }
    return std::distance(first, &element);
}

void Trace::look(const Traced& element)
{
    finish();
    looking_ = true;
    Step step;
    step.number = static_cast<int>(steps_.size()) + 1;
    step.position = place(element);
    step.value = element.value();
    step.before = values();
    storage_ = list_->data();
    if (!steps_.empty()) {
        steps_.back().next = step.position;
    }
    steps_.push_back(std::move(step));
}

void Trace::moved(const Traced& source, const Traced& target)
{
    if (looking_) {
        steps_.back().moves.emplace_back(place(source), place(target));
    }
}

void Trace::finish()
{
    if (!looking_) {
        return;
    }
    looking_ = false;
    Step& step = steps_.back();
    step.next = static_cast<std::ptrdiff_t>(list_->size());
    step.after = values();
    step.erased = step.after.size() < step.before.size();
    step.same_storage = list_->data() == storage_;
}

std::string joined(const std::vector<std::int32_t>& values)
{
    std::string text;
    for (const std::int32_t value : values) {
        text.append(text.empty() ? "" : ", ").append(std::to_string(value));
    }
    return text;
}

void print_table(const std::vector<Step>& steps)
{
    std::cout << "| step | `position` | element there | the loop | the list after it |\n"
              << "|---|---|---|---|---|\n";
    for (const Step& step : steps) {
        std::cout << "| " << step.number << " | " << step.position << " | " << step.value << " | ";
        if (step.erased && step.next == step.position) {
            std::cout << "erase and stay (" << step.moves.size() << " moved)";
        } else if (step.erased) {
            std::cout << "erase, then on at " << step.next << " (" << step.moves.size() << " moved)";
        } else if (step.next == step.position + 1) {
            std::cout << "advance";
        } else {
            std::cout << "on at " << step.next;
        }
        std::cout << " | " << joined(step.after) << " |\n";
    }
}

void print_moves(const std::vector<Step>& steps)
{
    std::size_t all = 0;
    const char* separator = "";
    for (const Step& step : steps) {
        if (step.erased) {
            std::cout << separator << step.moves.size();
            separator = " + ";
            all += step.moves.size();
        }
    }
    std::cout << " = " << all << '\n';
}

// The picture's measures, in pixels.
constexpr int box = 44;
constexpr int pitch = 52;
constexpr int left = 84;
constexpr int width = 720;
constexpr int panel_height = 236;

struct Point {
    int across = 0;
    int down = 0;
};

struct Line {
    Point tail;
    Point head;
};

enum class Anchor { start, middle, end };

// A row of boxes, one for each place of the vector.
class Row {
public:
    explicit Row(int top) : top_{top} {}
    [[nodiscard]] int top() const { return top_; }
    [[nodiscard]] Point corner(std::ptrdiff_t place) const
    {
        return {left + static_cast<int>(place) * pitch, top_};
    }
    [[nodiscard]] int centre(std::ptrdiff_t place) const { return corner(place).across + box / 2; }

private:
    int top_;
};

std::string_view name(Anchor anchor)
{
    switch (anchor) {
    case Anchor::start:
        return "start";
    case Anchor::middle:
        return "middle";
    case Anchor::end:
        return "end";
    }
    return "start";
}

void text(Point origin, Anchor anchor, std::string_view style, std::string_view words)
{
    std::cout << "<text x=\"" << origin.across << "\" y=\"" << origin.down << "\" text-anchor=\""
              << name(anchor) << "\" class=\"" << style << "\">" << words << "</text>\n";
}

void rectangle(Point corner, int side, std::string_view style)
{
    std::cout << "<rect x=\"" << corner.across << "\" y=\"" << corner.down << "\" width=\"" << side
              << "\" height=\"" << side << "\" class=\"" << style << "\"/>\n";
}

void cell(Point corner, std::string_view style, std::string_view words)
{
    rectangle(corner, box, style);
    text({corner.across + box / 2, corner.down + box / 2 + 5}, Anchor::middle,
         style == "vacated" ? "end" : "value", words);
}

void arrow(Line line, std::string_view style)
{
    std::cout << "<line x1=\"" << line.tail.across << "\" y1=\"" << line.tail.down << "\" x2=\""
              << line.head.across << "\" y2=\"" << line.head.down << "\" class=\"" << style
              << "\" marker-end=\"url(#" << style << "-head)\"/>\n";
}

// One erase: the list at the look, each element moved one place toward the
// front, the list after it, where erase's result points and where the old
// iterator still points.
void draw_erase(const Step& step, int top)
{
    text({16, top + 20}, Anchor::start, "heading",
         "Step " + std::to_string(step.number) + ": position " + std::to_string(step.position) +
             " holds 0; erase moves " + std::to_string(step.moves.size()) +
             (step.moves.size() == 1 ? " element" : " elements") +
             (step.moves.empty() ? "" : " one place toward the front"));
    const Row before{top + 52};
    const Row after{top + 128};
    const int indexes = top + 44;
    const int middle = box / 2 + 5;
    text({16, indexes}, Anchor::start, "label", "index");
    text({16, before.top() + middle}, Anchor::start, "label", "before");
    for (std::size_t place = 0; place < step.before.size(); ++place) {
        const auto here = static_cast<std::ptrdiff_t>(place);
        text({before.centre(here), indexes}, Anchor::middle, "index", std::to_string(place));
        cell(before.corner(here), here == step.position ? "erased" : "element",
             std::to_string(step.before[place]));
    }
    text({16, after.top() + middle}, Anchor::start, "label", "after");
    for (std::size_t place = 0; place < step.after.size(); ++place) {
        cell(after.corner(static_cast<std::ptrdiff_t>(place)), "element", std::to_string(step.after[place]));
    }
    // The place the last element left: no element now, and where end() points.
    cell(after.corner(static_cast<std::ptrdiff_t>(step.after.size())), "vacated", "end()");
    for (const auto& [source, target] : step.moves) {
        arrow({{before.centre(source), before.top() + box + 2}, {after.centre(target) + 4, after.top() - 4}},
              "move");
    }
    // Both point at the same place: the storage stayed where it was, so the
    // old iterator, a pointer into it, rests on whatever moved in.
    const int below = after.top() + box;
    const int here = after.centre(step.next);
    arrow({{here - 8, below + 40}, {here - 8, below + 6}}, "result");
    arrow({{here + 8, below + 40}, {here + 8, below + 6}}, "stale");
    text({here - 14, below + 38}, Anchor::end, "result-label", "erase's result");
    const auto resting = static_cast<std::size_t>(step.next);
    const std::string there = resting < step.after.size() ? std::to_string(step.after[resting]) : "end()";
    text({here + 14, below + 30}, Anchor::start, "stale-label",
         "the old iterator still points here, at " + there + " now,");
    text({here + 14, below + 46}, Anchor::start, "stale-label", "but it is invalid: using it is undefined");
}

void draw_legend(int top)
{
    text({16, top + 18}, Anchor::start, "heading", "Key");
    rectangle({16, top + 30}, 22, "erased");
    text({46, top + 46}, Anchor::start, "label", "the zero being erased");
    rectangle({250, top + 30}, 22, "vacated");
    text({280, top + 46}, Anchor::start, "label", "no element: the place end() points at");
    arrow({{16, top + 66}, {40, top + 84}}, "move");
    text({46, top + 82}, Anchor::start, "label", "an element moved one place toward the front");
    arrow({{27, top + 120}, {27, top + 98}}, "result");
    text({46, top + 114}, Anchor::start, "label", "erase's result, where the walk goes on");
    arrow({{27, top + 152}, {27, top + 130}}, "stale");
    text({46, top + 146}, Anchor::start, "label",
         "the old iterator, the one erase was given: invalid, using it is undefined");
}

// Markers, colours and type in one place; no external fonts or scripts.
void print_svg_head(int height, std::size_t erases)
{
    std::cout << R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- SPDX-License-Identifier: MIT -->
<!-- Drawn from the walk itself by .ci/step_table.cpp, through .ci/step-table.sh; redraw it, do not edit it. -->
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width=")"
              << width << "\" height=\"" << height << "\" viewBox=\"0 0 " << width << ' ' << height << R"(">
<title>The walk on the built-in list, at each erase</title>
<desc>The vector before and after each of the walk's )"
              << erases << R"( erases: the later elements move one place toward the front,
erase's result points at the erased place, and the old iterator, invalid, still points at the same place.</desc>
<defs>
<marker id="move-head" markerWidth="8" markerHeight="8" refX="7" refY="4" orient="auto" markerUnits="userSpaceOnUse">
<path d="M0,0 L8,4 L0,8 z" fill="#1565c0"/>
</marker>
<marker id="result-head" markerWidth="10" markerHeight="10" refX="9" refY="5" orient="auto" markerUnits="userSpaceOnUse">
<path d="M0,0 L10,5 L0,10 z" fill="#2e7d32"/>
</marker>
<marker id="stale-head" markerWidth="10" markerHeight="10" refX="9" refY="5" orient="auto" markerUnits="userSpaceOnUse">
<path d="M0,0 L10,5 L0,10 z" fill="#c62828"/>
</marker>
<style type="text/css"><![CDATA[
text { font-family: sans-serif; fill: #212121; }
.heading { font-size: 14px; font-weight: bold; }
.label { font-size: 13px; }
.index { font-size: 12px; fill: #616161; }
.value { font-size: 15px; }
.end { font-size: 12px; font-style: italic; fill: #757575; }
.result-label { font-size: 13px; fill: #2e7d32; }
.stale-label { font-size: 13px; fill: #c62828; }
.element { fill: #ffffff; stroke: #424242; stroke-width: 1.5; }
.erased { fill: #ffcdd2; stroke: #c62828; stroke-width: 2; }
.vacated { fill: #f5f5f5; stroke: #9e9e9e; stroke-width: 1.5; stroke-dasharray: 4 3; }
.move { stroke: #1565c0; stroke-width: 1.5; }
.result { stroke: #2e7d32; stroke-width: 2.5; }
.stale { stroke: #c62828; stroke-width: 2.5; stroke-dasharray: 5 3; }
]]></style>
</defs>
<rect x="0" y="0" width=")"
              << width << "\" height=\"" << height << R"(" fill="#ffffff"/>
)";
}

bool print_svg(const std::vector<Step>& steps)
{
    std::vector<const Step*> erases;
    for (const Step& step : steps) {
        if (step.erased) {
            if (!step.same_storage) {
                std::cerr << "step-table: the storage moved at step " << step.number
                          << ", and the picture would not show where the old iterator points\n";
                return false;
            }
            // Only a walk that goes on from erase's result shows where it points.
            if (step.next != step.position) {
                std::cerr << "step-table: the walk did not stay at the place it erased at step "
                          << step.number << ", and the picture would not show where erase's result points\n";
                return false;
            }
            erases.push_back(&step);
        }
    }
    constexpr int legend_height = 170;
    const int height = 40 + static_cast<int>(erases.size()) * panel_height + legend_height;
    print_svg_head(height, erases.size());
    text({16, 26}, Anchor::start, "heading",
         "The walk on the built-in list, at each of its " + std::to_string(erases.size()) + " erases");
    int top = 40;
    for (const Step* erase : erases) {
        draw_erase(*erase, top);
        top += panel_height;
    }
    draw_legend(top);
    std::cout << "</svg>\n";
    return true;
}

} // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): should the list fail to allocate, terminating is a failure
int main(int argc, char** argv)
{
    const std::span arguments{argv, static_cast<std::size_t>(argc)};
    const std::string_view mode = arguments.size() > 1 ? arguments[1] : "--table";
    if (arguments.size() > 2 || (mode != "--table" && mode != "--moves" && mode != "--svg")) {
        std::cerr << "usage: step-table [--table|--moves|--svg]\n";
        return 2;
    }
    // The program's own list, as the tests know it. Not std::ranges: libc++ 14
    // has no ranges algorithms.
    const std::vector<RemovalCase>& cases = removal_cases();
    const auto built_in = std::find_if(cases.begin(), cases.end(), [](const RemovalCase& test) {
        return std::string_view{test.name} == "built_in";
    });
    if (built_in == cases.end()) {
        std::cerr << "step-table: the test cases have no built_in list\n";
        return EXIT_FAILURE;
    }
    std::vector<Traced> list(built_in->before.begin(), built_in->before.end());
    trace().follow(list);
    remove_zeros(list);
    trace().stop();

    bool drawn = true;
    if (mode == "--table") {
        print_table(trace().steps());
    } else if (mode == "--moves") {
        print_moves(trace().steps());
    } else {
        drawn = print_svg(trace().steps());
    }
    std::cout.flush();
    return drawn && std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}
