// A probe object reached through the call boundary, shared by the call boundary's tests.
#ifndef KELVARO_PLATFORM_AUTOMATION_TESTS_CALLBOUNDARYFIXTURE_H
#define KELVARO_PLATFORM_AUTOMATION_TESTS_CALLBOUNDARYFIXTURE_H

#include <gtest/gtest.h>

#include <memory>

#include "platform/automation/CallBoundary.h"
#include "platform/automation/tests/TestObjects.h"

namespace kelvaro::platform::testing {

class CallBoundaryTest : public ::testing::Test {
 protected:
  CallBoundaryTest() : probeObject_(std::make_shared<Probe>()), probe(probeObject_) {}

  Probe& object() { return *probeObject_; }

  std::shared_ptr<Probe> probeObject_;
  ObjectRef probe;
};

}  // namespace kelvaro::platform::testing

#endif  // KELVARO_PLATFORM_AUTOMATION_TESTS_CALLBOUNDARYFIXTURE_H
