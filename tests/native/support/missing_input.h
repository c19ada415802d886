// Inputs the tests read from outside the tree: the fetched test fonts (and
// the built DLLs some tests open). On a partial checkout a test without them skips; where
// the run is meant to have them (./glyphwick test sets GW_REQUIRE_INPUTS; CI
// counts too) their absence fails, so that a green run has checked them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace gw::test {

inline bool InputsRequired() {
    const char* require = std::getenv("GW_REQUIRE_INPUTS");
    const char* ci = std::getenv("CI");
    return (require && *require && *require != '0') || (ci && *ci && *ci != '0');
}

}  // namespace gw::test

// Ends the test (or its SetUp) as skipped, or as failed when inputs are
// required; the reason streams in as with GTEST_SKIP():
//   if (!exists(dir)) GW_MISSING_INPUT() << dir << " is missing";
#define GW_MISSING_INPUT()                                                                      \
    return GTEST_MESSAGE_AT_(__FILE__, __LINE__, "",                                            \
                             ::gw::test::InputsRequired() ? ::testing::TestPartResult::kFatalFailure \
                                                          : ::testing::TestPartResult::kSkip)
