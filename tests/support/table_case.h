// The one shape of a table-driven case: a name for the listing, the input, and what it must
// give. A failing case prints its name and its input, so the failure says what was tried.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace test_support {

template <class Input, class Expected>
struct TableCase {
  const char* name;
  Input input;
  Expected expected;
};

template <class Input, class Expected>
void PrintTo(const TableCase<Input, Expected>& c, std::ostream* os) {
  *os << c.name << " (input " << ::testing::PrintToString(c.input) << ")";
}

// A case's name as a test name: letters and digits kept, the rest '_'.
inline std::string CaseName(const char* name) {
  std::string n = name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

// For INSTANTIATE_TEST_SUITE_P: names each test after its case.
struct CaseNamer {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return CaseName(info.param.name);
  }
};

}  // namespace test_support
