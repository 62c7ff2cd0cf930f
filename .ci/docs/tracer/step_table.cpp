// SPDX-License-Identifier: MIT
// The tracer: follows a walk on the built-in list and prints what it did, taken
// from the walk itself. Each element reports when it is looked at and moved,
// and where it sits in the vector. The walk runs in a child process, under
// libstdc++'s iterator checking: where the library stops a wrong walk, at its
// first misuse of an iterator, the trace up to there, the library's message
// and its own record of the list's iterators reach this process intact.
//   --table   the walk's step table, as Markdown (the default)
//   --moves   the moves of each erase and their sum: "7 + 5 + ... = 17"
//   --svg     a picture of each look, as SVG 1.1
// The walk is remove_zeros, or with --walk SLUG the wrong walk of that name
// from .ci/wrong-walks/plant-wrong-walks.sh --print-header; --plain WORDS is what the plain
// program did with it, the harness's words, said where the library stops it.
// Usage: step-table [--table|--moves|--svg] [--walk SLUG [--plain WORDS]]

#include "list.hpp"
#include "removal_cases.hpp"
#include "wrong_walks.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// The picture of a stop reads the library's record of the list's iterators.
#if !defined(__GLIBCXX__) || !defined(_GLIBCXX_DEBUG)
#error "the tracer reads libstdc++'s iterator checking: build it with -D_GLIBCXX_DEBUG"
#endif

namespace {

// ---- In the child: the walk, and what it reports, a line each --------------

class Traced;

// What the child's reports need: the pipe they go to, written straight to,
// unbuffered, since when the library stops the walk it aborts the process and
// whatever a buffer held would be lost; and the list, while it is walked, for
// no element reports outside a walk.
struct Child {
    int events = -1;
    const std::vector<Traced>* list = nullptr;
    const Traced* storage = nullptr;
};

Child& child()
{
    static Child current;
    return current;
}

// A line of words, built without allocating, so that the abort handler can
// build one too.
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
            const ssize_t written = ::write(
                child().events, std::next(text_.data(), static_cast<std::ptrdiff_t>(sent)), used_ - sent);
            if (written <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(written);
        }
    }

private:
    void put(std::string_view text)
    {
        const std::size_t room = text_.size() - used_;
        const std::size_t taken = std::min(room, text.size());
        std::copy_n(text.begin(), taken, std::next(text_.begin(), static_cast<std::ptrdiff_t>(used_)));
        used_ += taken;
    }

    std::array<char, 1024> text_{};
    std::size_t used_ = 0;
};

std::ptrdiff_t place_of(const std::vector<Traced>& list, const Traced* element);

// An element as a report gives it: the place it started at, and its value.
struct Element {
    std::ptrdiff_t origin = 0;
    std::int32_t value = 0;
};

// An element of the list: its value, and the place it started at, which it
// keeps wherever it is moved, so that a skipped element is known.
class Traced {
public:
    explicit Traced(Element element) : value_{element.value}, origin_{element.origin} {}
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
        if (const std::vector<Traced>* list = child().list; list != nullptr) {
            Line look{"look"};
            look.add(place_of(*list, &element));
            add_list(look, *list).send();
        }
        return element.value_ == zero;
    }

    // The list as it is now: each element's origin and value.
    static Line& add_list(Line& line, const std::vector<Traced>& list)
    {
        for (std::size_t place = 0; place < list.size(); ++place) {
            const Traced& element = *std::next(list.data(), static_cast<std::ptrdiff_t>(place));
            line.add(element.origin_).add(element.value_);
        }
        return line;
    }

private:
    void report_move(const Traced& other)
    {
        if (const std::vector<Traced>* list = child().list; list != nullptr) {
            Line{"move"}.add(place_of(*list, &other)).add(place_of(*list, this)).send();
        }
        value_ = other.value_;
        origin_ = other.origin_;
    }

    std::int32_t value_;
    std::ptrdiff_t origin_;
};

// The place of an element in the list's storage, or -1 for one outside it,
// such as a temporary. std::less orders pointers into different objects too.
std::ptrdiff_t place_of(const std::vector<Traced>& list, const Traced* element)
{
    const Traced* first = list.data();
    const Traced* last = std::next(first, static_cast<std::ptrdiff_t>(list.capacity()));
    if (first != child().storage) {
        Line{"storage-moved"}.send();
    }
    if (std::less<>{}(element, first) || !std::less<>{}(element, last)) {
        return -1;
    }
    return std::distance(first, element);
}

// Each iterator the library keeps a record of for the list: its place, and
// whether the library still takes it as valid.
template <class Iterator>
void send_iterators(const std::vector<Traced>& list, const __gnu_debug::_Safe_iterator_base* node)
{
    for (; node != nullptr; node = node->_M_next) {
        // The record holds only iterators of this type.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast)
        const auto& iterator = static_cast<const Iterator&>(*node);
        const Traced* points_at = iterator.base().base();
        const std::string_view state = node->_M_singular()                                     ? "invalid"
                                       : points_at == std::next(list.data(), std::ssize(list)) ? "end"
                                                                                               : "valid";
        Line line{"iterator"};
        line.add(std::distance(list.data(), points_at)).add(state).send();
    }
}

// The library has written its message, and is ending the process: the list,
// and the iterators the library knows, are as the walk left them.
extern "C" void on_stop(int /*signal*/)
{
    const std::vector<Traced>* list = child().list;
    if (list == nullptr) {
        return;
    }
    child().list = nullptr;
    Line stop{"stop"};
    Traced::add_list(stop, *list).send();
    const auto& record = static_cast<const __gnu_debug::_Safe_sequence_base&>(*list);
    send_iterators<std::vector<Traced>::iterator>(*list, record._M_iterators);
    send_iterators<std::vector<Traced>::const_iterator>(*list, record._M_const_iterators);
}

using Walk = void (*)(std::vector<Traced>&);

// The write ends of the pipes that carry the child's reports and its errors.
struct Pipes {
    int events = -1;
    int errors = -1;
};

[[noreturn]] void walk_in_child(Walk walk, const std::vector<std::int32_t>& values, Pipes pipes)
{
    child().events = pipes.events;
    ::dup2(pipes.errors, STDERR_FILENO);
    std::vector<Traced> list;
    list.reserve(values.size());
    for (const std::int32_t value : values) {
        list.emplace_back(Element{std::ssize(list), value});
    }
    child().storage = list.data();
    struct sigaction stop {};
    stop.sa_handler = on_stop;
    ::sigaction(SIGABRT, &stop, nullptr);
    child().list = &list;
    walk(list);
    child().list = nullptr;
    Line end{"end"};
    Traced::add_list(end, list).send();
    std::_Exit(EXIT_SUCCESS);
}

// ---- Here: what the child reported, and what it means -----------------------

using List = std::vector<Element>;

std::vector<std::int32_t> values(const List& list)
{
    std::vector<std::int32_t> result(list.size());
    std::transform(list.begin(), list.end(), result.begin(),
                   [](const Element& element) { return element.value; });
    return result;
}

// One look at an element, and what the step did to the list until the next.
struct Step {
    int number = 0;
    std::ptrdiff_t position = 0;
    std::int32_t value = 0;
    List before;
    List after;
    // Each element moved by the step, from its place to the one it moved to.
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> moves;
    bool erased = false;
    // Where the walk looks next; the list's length where it looks no more.
    std::ptrdiff_t next = 0;
};

// An iterator the library knew of at a stop: its place, and "valid", "end" or "invalid".
struct Mark {
    std::ptrdiff_t place = 0;
    std::string state;
};

bool operator<(const Mark& one, const Mark& other)
{
    return std::tie(one.place, one.state) < std::tie(other.place, other.state);
}

struct Trace {
    List start;
    std::vector<Step> steps;
    List last; // the list at the end, or where the library stopped the walk
    bool stopped = false;
    std::string message; // the library's, from its line that starts "Error:"
    std::set<Mark> iterators;
};

List read_list(std::istringstream& words)
{
    List list;
    Element element;
    while (words >> element.origin >> element.value) {
        list.push_back(element);
    }
    return list;
}

// The library's sentence: its "Error:" line, and the lines it wraps onto.
std::string library_message(const std::string& errors)
{
    std::istringstream lines{errors};
    std::string line;
    std::string message;
    while (std::getline(lines, line)) {
        if (message.empty() && line.starts_with("Error: ")) {
            message = line;
        } else if (!message.empty() && !line.empty()) {
            message += " " + line.substr(line.find_first_not_of(' '));
        } else if (!message.empty()) {
            break;
        }
    }
    return message;
}

std::string read_all(int from)
{
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

bool fail(const std::string& why)
{
    std::cerr << "step-table: " << why << '\n';
    return false;
}

// Reads what the child reported into TRACE; false, with the reason said, where
// the trace cannot be drawn truly.
bool take_events(const std::string& text, Trace& trace)
{
    std::istringstream lines{text};
    std::string line;
    bool ended = false;
    while (std::getline(lines, line)) {
        std::istringstream words{line};
        std::string kind;
        words >> kind;
        if (kind == "look") {
            Step step;
            step.number = static_cast<int>(trace.steps.size()) + 1;
            words >> step.position;
            step.before = read_list(words);
            if (step.position < 0 || step.position >= std::ssize(step.before)) {
                return fail("step " + std::to_string(step.number) + " looks at an element outside the list");
            }
            step.value = step.before[static_cast<std::size_t>(step.position)].value;
            if (!trace.steps.empty()) {
                trace.steps.back().after = step.before;
                trace.steps.back().next = step.position;
            }
            trace.steps.push_back(std::move(step));
        } else if (kind == "move" && !trace.steps.empty()) {
            std::ptrdiff_t source = 0;
            std::ptrdiff_t target = 0;
            words >> source >> target;
            trace.steps.back().moves.emplace_back(source, target);
        } else if (kind == "end" || kind == "stop") {
            trace.last = read_list(words);
            trace.stopped = kind == "stop";
            ended = true;
        } else if (kind == "iterator") {
            Mark mark;
            words >> mark.place >> mark.state;
            trace.iterators.insert(mark);
        } else if (kind == "storage-moved") {
            return fail("the list's storage moved, and the picture would not show where its iterators point");
        } else if (kind != "move") {
            return fail("the walk reported what the tracer does not know: " + line);
        }
    }
    if (!ended) {
        return fail("the walk ended with no last report: not by the library's checking");
    }
    if (!trace.steps.empty()) {
        Step& last = trace.steps.back();
        last.after = trace.last;
        last.next = std::ssize(trace.last);
    }
    for (Step& step : trace.steps) {
        step.erased = step.after.size() < step.before.size();
    }
    return true;
}

// Runs WALK on a list of VALUES in a child process, and reads what it did.
std::optional<Trace> follow(Walk walk, const std::vector<std::int32_t>& values)
{
    std::array<int, 2> event_pipe{};
    std::array<int, 2> error_pipe{};
    if (::pipe(event_pipe.data()) != 0 || ::pipe(error_pipe.data()) != 0) {
        fail("no pipe");
        return std::nullopt;
    }
    std::cout.flush();
    const pid_t walker = ::fork();
    if (walker < 0) {
        fail("no child process");
        return std::nullopt;
    }
    if (walker == 0) {
        ::close(event_pipe[0]);
        ::close(error_pipe[0]);
        walk_in_child(walk, values, {event_pipe[1], error_pipe[1]});
    }
    ::close(event_pipe[1]);
    ::close(error_pipe[1]);
    // Both fit in a pipe's buffer: a few dozen short lines, one message.
    const std::string reported = read_all(event_pipe[0]);
    const std::string errors = read_all(error_pipe[0]);
    ::close(event_pipe[0]);
    ::close(error_pipe[0]);
    int status = 0;
    if (::waitpid(walker, &status, 0) != walker) {
        fail("lost the child process");
        return std::nullopt;
    }

    Trace trace;
    trace.start.reserve(values.size());
    for (const std::int32_t value : values) {
        trace.start.push_back({std::ssize(trace.start), value});
    }
    if (!take_events(reported, trace)) {
        return std::nullopt;
    }
    const bool aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == EXIT_SUCCESS;
    if (trace.stopped != aborted || !(aborted || exited)) {
        fail("the walk ended otherwise than by its end or the library's stop (status " +
             std::to_string(status) + ")");
        return std::nullopt;
    }
    if (trace.stopped) {
        trace.message = library_message(errors);
        if (trace.message.empty()) {
            std::cerr << errors;
            fail("the library stopped the walk with no \"Error:\" line");
            return std::nullopt;
        }
    }
    return trace;
}

// ---- Words ------------------------------------------------------------------

std::string joined(const std::vector<std::int32_t>& list)
{
    std::string text;
    for (const std::int32_t value : list) {
        text.append(text.empty() ? "" : ", ").append(std::to_string(value));
    }
    return text;
}

// The place a step erased at: where the first element moved to, or, with
// nothing moved, the last place, which the erase took off.
std::ptrdiff_t erased_at(const Step& step)
{
    if (step.moves.empty()) {
        return std::ssize(step.after);
    }
    return std::min_element(step.moves.begin(), step.moves.end(),
                            [](const auto& one, const auto& other) { return one.second < other.second; })
        ->second;
}

// What the loop did at a step, in the table's words.
std::string loop_words(const Step& step, bool last)
{
    const std::string moved = "(" + std::to_string(step.moves.size()) + " moved)";
    std::string words;
    if (step.erased) {
        words = "erase";
        if (erased_at(step) != step.position) {
            words += " at " + std::to_string(erased_at(step));
        }
        if (last) {
            return words + " " + moved;
        }
        return words +
               (step.next == step.position ? " and stay "
                                           : ", then on at " + std::to_string(step.next) + " ") +
               moved;
    }
    if (!step.moves.empty()) {
        words = std::to_string(step.moves.size()) + " moved, ";
    }
    if (last) {
        return words.empty() ? "" : words.substr(0, words.size() - 2);
    }
    return words + (step.next == step.position + 1 ? "advance" : "on at " + std::to_string(step.next));
}

void print_table(const Trace& trace)
{
    std::cout << "| step | `position` | element there | the loop | the list after it |\n"
              << "|---|---|---|---|---|\n";
    for (const Step& step : trace.steps) {
        std::cout << "| " << step.number << " | " << step.position << " | " << step.value << " | "
                  << loop_words(step, &step == &trace.steps.back()) << " | " << joined(values(step.after))
                  << " |\n";
    }
}

void print_moves(const Trace& trace)
{
    std::size_t all = 0;
    const char* separator = "";
    for (const Step& step : trace.steps) {
        if (step.erased) {
            std::cout << separator << step.moves.size();
            separator = " + ";
            all += step.moves.size();
        }
    }
    std::cout << " = " << all << '\n';
}

// The elements a walk went past without looking at them: where it ended,
// every one it never looked at; where the library stopped it, those it never
// looked at with an element it did look at on either side.
std::set<std::ptrdiff_t> skipped(const Trace& trace)
{
    std::set<std::ptrdiff_t> looked;
    for (const Step& step : trace.steps) {
        looked.insert(step.before[static_cast<std::size_t>(step.position)].origin);
    }
    const auto seen = [&looked](const Element& element) { return looked.contains(element.origin); };
    const auto first_seen = std::find_if(trace.last.begin(), trace.last.end(), seen);
    const auto last_seen = std::find_if(trace.last.rbegin(), trace.last.rend(), seen).base();
    std::set<std::ptrdiff_t> passed;
    for (auto element = trace.last.begin(); element != trace.last.end(); ++element) {
        const bool between = element > first_seen && element < last_seen;
        if (!seen(*element) && (!trace.stopped || between)) {
            passed.insert(element->origin);
        }
    }
    return passed;
}

bool looked_at_once_each(const Trace& trace)
{
    std::vector<int> looks(trace.start.size());
    for (const Step& step : trace.steps) {
        ++looks.at(static_cast<std::size_t>(step.before[static_cast<std::size_t>(step.position)].origin));
    }
    return std::all_of(looks.begin(), looks.end(), [](int count) { return count == 1; });
}

// The values of ELEMENTS, said as a list: "-1, 3 and 0".
std::string said(const std::vector<std::int32_t>& elements)
{
    std::string text;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == elements.size() ? " and " : ", ") + std::to_string(elements[i]);
    }
    return text;
}

std::string capitalised(std::string_view words)
{
    std::string text{words};
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    return text;
}

// The picture's description, which its page also shows as the picture's
// text: short, as a reader who cannot see it hears it.
std::string description(std::string_view name, const Trace& trace, const std::vector<std::int32_t>& right)
{
    std::vector<std::int32_t> passed;
    const std::set<std::ptrdiff_t> skipped_origins = skipped(trace);
    for (const Element& element : trace.last) {
        if (skipped_origins.contains(element.origin)) {
            passed.push_back(element.value);
        }
    }
    std::string text = capitalised(name) + ": each look";
    if (!passed.empty()) {
        text += ", skipping " + said(passed) + ",";
    } else if (looked_at_once_each(trace)) {
        text += ", one for each element,";
    }
    if (trace.stopped) {
        return text + " until the library stops it";
    }
    return text + (values(trace.last) == right ? " and the list it leaves" : " and the wrong list it leaves");
}

// ---- The picture --------------------------------------------------------------

// Its measures, in pixels.
constexpr int box = 36;
constexpr int pitch = 42;
constexpr int left = 90;
constexpr int row_height = 64;
constexpr int width = 860;
constexpr int words_at = left + 11 * pitch + 10;

struct Point {
    int across = 0;
    int down = 0;
};

struct Segment {
    Point tail;
    Point head;
};

enum class Anchor { start, middle, end };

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

// Text as XML has it.
std::string escaped(std::string_view words)
{
    std::string text;
    for (const char letter : words) {
        switch (letter) {
        case '&':
            text += "&amp;";
            break;
        case '<':
            text += "&lt;";
            break;
        case '>':
            text += "&gt;";
            break;
        case '"':
            text += "&quot;";
            break;
        default:
            text += letter;
        }
    }
    return text;
}

class Picture {
public:
    [[nodiscard]] std::string str() const { return body_.str(); }

    void text(Point origin, Anchor anchor, std::string_view style, std::string_view words)
    {
        body_ << "<text x=\"" << origin.across << "\" y=\"" << origin.down << "\" text-anchor=\""
              << name(anchor) << "\" class=\"" << style << "\">" << escaped(words) << "</text>\n";
    }
    void rectangle(Point corner, int side, std::string_view style)
    {
        body_ << "<rect x=\"" << corner.across << "\" y=\"" << corner.down << "\" width=\"" << side
              << "\" height=\"" << side << "\" class=\"" << style << "\"/>\n";
    }
    void arrow(Segment line, std::string_view style)
    {
        body_ << "<line x1=\"" << line.tail.across << "\" y1=\"" << line.tail.down << "\" x2=\""
              << line.head.across << "\" y2=\"" << line.head.down << "\" class=\"" << style
              << "\" marker-end=\"url(#" << style << "-head)\"/>\n";
    }

private:
    std::ostringstream body_;
};

std::string_view style_of(const Mark& mark)
{
    return mark.state == "end" ? std::string_view{"at-end"} : std::string_view{mark.state};
}

int across(std::ptrdiff_t place)
{
    return left + static_cast<int>(place) * pitch;
}
int centre(std::ptrdiff_t place)
{
    return across(place) + box / 2;
}

// A row of the list: a box for each element, in STYLE, but for the places
// STYLES names.
void draw_list(Picture& picture, const List& list, int top, const std::vector<std::string_view>& styles)
{
    for (std::size_t place = 0; place < list.size(); ++place) {
        const auto here = static_cast<std::ptrdiff_t>(place);
        picture.rectangle({across(here), top}, box, styles[place]);
        picture.text({centre(here), top + box / 2 + 5}, Anchor::middle, "value",
                     std::to_string(list[place].value));
    }
    // The place just after the last element: no element, where end() points.
    picture.rectangle({across(std::ssize(list)), top}, box, "vacated");
    picture.text({centre(std::ssize(list)), top + box / 2 + 4}, Anchor::middle, "end-text", "end()");
}

void draw_step(Picture& picture, const Step& step, bool last, int top)
{
    picture.text({16, top + box / 2 + 5}, Anchor::start, "label", "step " + std::to_string(step.number));
    std::vector<std::string_view> styles(step.before.size(), "element");
    styles[static_cast<std::size_t>(step.position)] =
        step.erased && erased_at(step) == step.position ? "erased" : "looked";
    draw_list(picture, step.before, top, styles);
    const std::string loop = loop_words(step, last);
    picture.text({words_at, top + box / 2 + 5}, Anchor::start, "label",
                 "looks at " + std::to_string(step.value) + (loop.empty() ? "" : ": " + loop));
    // Each element moved, from its place in this row to its place in the next.
    for (const auto& [source, target] : step.moves) {
        if (source >= 0 && target >= 0) {
            picture.arrow({{centre(source), top + box + 2}, {centre(target) + 4, top + row_height - 4}},
                          "move");
        }
    }
}

// Where the walk stopped or ended: the list it left, the elements it went
// past, and, at a stop, the iterators the library knew of.
int draw_last(Picture& picture, const Trace& trace, int top)
{
    picture.text({16, top + box / 2 + 5}, Anchor::start, "label", trace.stopped ? "stopped" : "the end");
    const std::set<std::ptrdiff_t> passed = skipped(trace);
    std::vector<std::string_view> styles(trace.last.size());
    std::transform(trace.last.begin(), trace.last.end(), styles.begin(), [&passed](const Element& element) {
        return passed.contains(element.origin) ? "skipped" : "element";
    });
    draw_list(picture, trace.last, top, styles);
    int below = top + box;
    if (!trace.iterators.empty()) {
        std::set<std::ptrdiff_t> places;
        for (const Mark& mark : trace.iterators) {
            const int lower = places.contains(mark.place) ? 22 : 0;
            places.insert(mark.place);
            const int here = centre(mark.place);
            picture.arrow({{here, below + 34 + lower}, {here, below + 6}}, style_of(mark));
            picture.text({here + 6, below + 30 + lower}, Anchor::start,
                         std::string{style_of(mark)} + "-label", mark.state == "end" ? "end()" : mark.state);
        }
        below += 40 + static_cast<int>(trace.iterators.size() > places.size() ? 22 : 0);
    }
    return below + 8;
}

// Lines of words under the rows, each no longer than the picture is wide.
int draw_words(Picture& picture, const std::vector<std::pair<std::string, std::string_view>>& lines, int top)
{
    constexpr std::size_t longest = 112;
    for (const auto& [words, style] : lines) {
        std::string rest = words;
        while (!rest.empty()) {
            std::size_t cut = rest.size();
            if (cut > longest) {
                cut = rest.rfind(' ', longest);
            }
            top += 18;
            picture.text({16, top}, Anchor::start, style, rest.substr(0, cut));
            rest = cut < rest.size() ? rest.substr(cut + 1) : "";
        }
    }
    return top;
}

enum class Sign { square, arrow };

int draw_legend(Picture& picture, const Trace& trace, int top)
{
    picture.text({16, top + 18}, Anchor::start, "heading", "Key");
    int line = top + 30;
    const auto entry = [&picture, &line](std::string_view style, Sign sign, std::string_view words) {
        if (sign == Sign::square) {
            picture.rectangle({16, line}, 20, style);
        } else {
            picture.arrow({{26, line + 20}, {26, line + 2}}, style);
        }
        picture.text({46, line + 15}, Anchor::start, "label", words);
        line += 26;
    };
    entry("looked", Sign::square, "the element the walk looks at");
    entry("erased", Sign::square, "a zero the walk looks at and erases");
    if (!skipped(trace).empty()) {
        entry("skipped", Sign::square, "an element the walk went past without looking at it");
    }
    entry("vacated", Sign::square, "no element: the place end() points at");
    picture.arrow({{16, line + 4}, {40, line + 18}}, "move");
    picture.text({46, line + 15}, Anchor::start, "label",
                 "an element moved, from one row's list to the next's");
    line += 26;
    std::set<std::string> states;
    for (const Mark& mark : trace.iterators) {
        states.insert(mark.state);
    }
    if (states.contains("valid")) {
        entry("valid", Sign::arrow, "an iterator the library takes as valid, at its place");
    }
    if (states.contains("end")) {
        entry("at-end", Sign::arrow, "an iterator at end()");
    }
    if (states.contains("invalid")) {
        entry("invalid", Sign::arrow,
              "an invalidated iterator (the library's word: singular). The standard says nothing of "
              "where it");
        picture.text({46, line + 15 - 10}, Anchor::start, "label",
                     "points; it is drawn at the address it still holds in this build. Any use of it, "
                     "even comparing");
        picture.text({46, line + 31 - 10}, Anchor::start, "label", "it with end(), is undefined.");
        line += 32;
    }
    return line;
}

// An arrowhead for each kind of arrow, in the arrow's colour.
struct Head {
    std::string_view style;
    int size;
    std::string_view colour;
};

void print_heads()
{
    constexpr std::array heads{Head{"move", 8, "#1565c0"}, Head{"valid", 10, "#2e7d32"},
                               Head{"at-end", 10, "#424242"}, Head{"invalid", 10, "#c62828"}};
    for (const Head& head : heads) {
        std::cout << "<marker id=\"" << head.style << "-head\" markerWidth=\"" << head.size
                  << "\" markerHeight=\"" << head.size << "\" refX=\"" << head.size - 1 << "\" refY=\""
                  << head.size / 2 << "\" orient=\"auto\" markerUnits=\"userSpaceOnUse\">\n<path d=\"M0,0 L"
                  << head.size << ',' << head.size / 2 << " L0," << head.size << " z\" fill=\"" << head.colour
                  << "\"/>\n</marker>\n";
    }
}

// Markers, colours and type in one place; no external fonts or scripts.
void print_svg(std::string_view title, const std::string& desc, int height, const Picture& picture)
{
    std::cout << R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- SPDX-License-Identifier: MIT -->
<!-- Drawn from the walk itself by .ci/docs/tracer/step_table.cpp; redraw it with .ci/docs/update-docs.sh, do not edit it. -->
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width=")"
              << width << "\" height=\"" << height << "\" viewBox=\"0 0 " << width << ' ' << height << R"(">
<title>)" << escaped(title)
              << "</title>\n<desc>" << escaped(desc) << R"(</desc>
<defs>
)";
    print_heads();
    std::cout << R"(<style type="text/css"><![CDATA[
text { font-family: sans-serif; fill: #212121; }
.heading { font-size: 14px; font-weight: bold; }
.label { font-size: 13px; }
.index { font-size: 12px; fill: #616161; }
.value { font-size: 14px; }
.end-text { font-size: 11px; font-style: italic; fill: #757575; }
.message { font-family: monospace; font-size: 12px; }
.valid-label { font-size: 13px; fill: #2e7d32; }
.at-end-label { font-size: 13px; fill: #424242; }
.invalid-label { font-size: 13px; fill: #c62828; }
.element { fill: #ffffff; stroke: #424242; stroke-width: 1.5; }
.looked { fill: #fff8e1; stroke: #ef6c00; stroke-width: 3; }
.erased { fill: #ffcdd2; stroke: #c62828; stroke-width: 3; }
.skipped { fill: #e0e0e0; stroke: #616161; stroke-width: 1.5; stroke-dasharray: 2 2; }
.vacated { fill: #f5f5f5; stroke: #9e9e9e; stroke-width: 1.5; stroke-dasharray: 4 3; }
.move { stroke: #1565c0; stroke-width: 1.5; }
.valid { stroke: #2e7d32; stroke-width: 2.5; }
.at-end { stroke: #424242; stroke-width: 2.5; }
.invalid { stroke: #c62828; stroke-width: 2.5; stroke-dasharray: 5 3; }
]]></style>
</defs>
<rect x="0" y="0" width=")"
              << width << "\" height=\"" << height << R"(" fill="#ffffff"/>
)" << picture.str()
              << "</svg>\n";
}

// The iterators the library knew of at the stop: a valid one at its place, one
// at end(), and an invalid one by the address it still holds in this build,
// with what that place was: the end() of an earlier list, or a place erased.
std::string iterators_words(const Trace& trace)
{
    std::string text = "At the stop, the library knows of";
    const char* separator = " ";
    bool at_end = false;
    for (const Mark& mark : trace.iterators) {
        const std::string place = std::to_string(mark.place);
        text += separator;
        separator = "; ";
        if (mark.state == "valid") {
            text += "a valid iterator at " + place;
        } else if (mark.state == "end") {
            text += "an iterator at end(), " + place;
            at_end = true;
        } else {
            text += "an invalid iterator, still holding place " + place + "'s address";
            for (auto step = trace.steps.rbegin(); step != trace.steps.rend(); ++step) {
                if (step->erased && std::ssize(step->before) == mark.place) {
                    text += " (end() until step " + std::to_string(step->number) + "'s erase)";
                    break;
                }
                if (step->erased && erased_at(*step) == mark.place) {
                    text += " (erased at step " + std::to_string(step->number) + ")";
                    break;
                }
            }
        }
    }
    return text + (at_end ? "." : "; the list's end() is at " + std::to_string(std::ssize(trace.last)) + ".");
}

bool draw(std::string_view name, const Trace& trace, const std::vector<std::int32_t>& right,
          const std::optional<std::string>& plain)
{
    Picture picture;
    const std::string title = capitalised(name) + " on the built-in list: every look";
    picture.text({16, 26}, Anchor::start, "heading", title);
    picture.text({16, 46}, Anchor::start, "label",
                 "Each row is the list as the walk looks at one element; the arrows are the moves before the "
                 "next row.");
    int top = 60;
    for (std::ptrdiff_t place = 0; place <= std::ssize(trace.start); ++place) {
        picture.text({centre(place), top + 12}, Anchor::middle, "index", std::to_string(place));
    }
    top += 20;
    for (std::size_t i = 0; i < trace.steps.size(); ++i) {
        draw_step(picture, trace.steps[i], i + 1 == trace.steps.size(), top);
        top += row_height;
    }
    top = draw_last(picture, trace, top);

    std::vector<std::pair<std::string, std::string_view>> lines;
    if (trace.stopped) {
        lines.emplace_back(
            "The library's iterator checking stops the walk at its first misuse of an iterator:", "label");
        lines.emplace_back(trace.message, "message");
        lines.emplace_back(iterators_words(trace), "label");
        lines.emplace_back(
            "Nothing after the stop is drawn: the standard says nothing of what the walk does next.",
            "label");
        if (plain) {
            lines.emplace_back("The plain program (the Test command's build): " + *plain + ".", "label");
        }
    } else if (values(trace.last) != right) {
        lines.emplace_back("The walk ends and leaves " + joined(values(trace.last)) +
                               ", where the list should be " + joined(right) + ".",
                           "label");
    } else {
        lines.emplace_back(std::string{"The walk is at end() and ends: "} +
                               (looked_at_once_each(trace) ? "each element looked at once, " : "") +
                               "it leaves " + joined(values(trace.last)) + ".",
                           "label");
    }
    top = draw_words(picture, lines, top);
    top = draw_legend(picture, trace, top + 8);
    print_svg(title, description(name, trace, right), top + 8, picture);
    return true;
}

// What the command line asks for.
struct Options {
    std::string_view mode = "--table";
    std::optional<std::string_view> slug;
    std::optional<std::string> plain;
};

std::optional<Options> read_options(std::span<char*> arguments)
{
    Options options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const bool has_value = i + 1 < arguments.size();
        if (argument == "--table" || argument == "--moves" || argument == "--svg") {
            options.mode = argument;
        } else if (argument == "--walk" && has_value) {
            options.slug = arguments[++i];
        } else if (argument == "--plain" && has_value) {
            options.plain = arguments[++i];
        } else {
            return std::nullopt;
        }
    }
    if (options.plain && !options.slug) {
        return std::nullopt;
    }
    return options;
}

} // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): should a list fail to allocate, terminating is a failure
int main(int argc, char** argv)
{
    const std::optional<Options> options = read_options({argv, static_cast<std::size_t>(argc)});
    if (!options) {
        std::cerr << "usage: step-table [--table|--moves|--svg] [--walk SLUG [--plain WORDS]]\n";
        return 2;
    }
    const std::string_view mode = options->mode;
    const std::optional<std::string_view>& slug = options->slug;
    const std::optional<std::string>& plain = options->plain;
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

    Walk walk = &remove_zeros<Traced>;
    std::string name = "the walk";
    if (slug) {
        const auto& all = wrong_walks::all<Traced>();
        const auto found =
            std::find_if(all.begin(), all.end(), [&slug](const auto& wrong) { return wrong.slug == *slug; });
        if (found == all.end()) {
            std::cerr << "step-table: no wrong walk is named " << *slug << '\n';
            return 2;
        }
        walk = found->walk;
        name = std::string{"the wrong walk \u201c"} + found->name + "\u201d";
    }
    const std::optional<Trace> trace = follow(walk, built_in->before);
    if (!trace) {
        return EXIT_FAILURE;
    }
    // A walk the library lets run to its end is what the plain program runs
    // too: the two must leave the same list.
    if (plain && !trace->stopped) {
        const std::vector<std::int32_t> remaining = values(trace->last);
        const std::string same = remaining == built_in->after ? "right" : "leaves " + joined(remaining);
        if (*plain != same) {
            std::cerr << "step-table: the walk ran to its end here, leaving " << joined(remaining)
                      << ", but the plain program did otherwise: " << *plain << '\n';
            return EXIT_FAILURE;
        }
    }
    if (mode == "--table") {
        print_table(*trace);
    } else if (mode == "--moves") {
        print_moves(*trace);
    } else {
        draw(name, *trace, built_in->after, plain);
    }
    std::cout.flush();
    return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}
