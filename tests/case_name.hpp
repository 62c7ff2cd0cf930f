// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

// The case types of the parameterised tests are structs whose `name` member
// says which case each is.
namespace case_name {

template <class Case>
concept Named = std::convertible_to<decltype(Case::name), std::string>;

// Prints a case as its name, not as the bytes of the struct. GoogleTest looks
// for PrintTo in the namespace of the case type, so a test file brings it in
// with `using case_name::PrintTo;`. Being constrained, it is chosen over
// GoogleTest's own, which takes anything.
template <Named Case> void PrintTo(const Case& named, std::ostream* out)
{
    *out << named.name;
}

} // namespace case_name

// Names each case of a parameterised test after its `name` member, so that a
// failure reads as the case it is.
struct CaseName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};
