// Loading the test definitions of tests/datawindow/fixtures.
#pragma once

#include "host/datawindow/encoding.h"
#include "host/datawindow/report.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <string>

namespace fenqar::host::testing {

inline std::filesystem::path fixtures() {
    return fenqar::test::source_dir() / "tests/datawindow/fixtures";
}

inline std::string fixture_text(const std::string& name) {
    std::string text, error;
    EXPECT_TRUE(read_definition_file(fixtures() / (name + ".srd"), text, error)) << error;
    return text;
}

// Creates `report` from fixture `name`; the test fails when it does not load.
inline void load(ReportObject& report, const std::string& name) {
    std::string error;
    ASSERT_EQ(report.create(fixture_text(name), &error), 1) << name << ": " << error;
}

} // namespace fenqar::host::testing
