#pragma once
// Tables of test cases. Each row carries a name: it names the row's test and is what a failure
// prints for the row.
//
//   struct ReadCase : test_support::NamedCase<ReadCase> {
//       std::string_view text;
//       std::optional<int> value;
//   };
//   INSTANTIATE_TEST_SUITE_P(Cases, ReadTest, ::testing::Values(ReadCase{"empty", "", {}}),
//                            test_support::RowName());

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tolvek::test_support {

template <class Row>
struct NamedCase {
    // Not explicit: a row is written with its bare name first.
    NamedCase(const char* text) : name(text) {}
    const char* name;

    friend void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }
};

// Names each test of a table after its row.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

}  // namespace tolvek::test_support
