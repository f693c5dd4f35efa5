/*
 * Builds device records with known contents and compares port lists field by field. TestInput and
 * TestOutput make single ports, TestInputs joins two of them into the standard input list, and
 * TestDevice fills a record of the requested class, adding extras, inputs and outputs as far as
 * its base classes have them. A test writes such a record through a table, reads it back and hands
 * both port lists to ExpectSameInputs or ExpectSameOutputs.
 */
#pragma once
// Device records with every field and port list filled, for the device-table tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/device_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"

inline SPATH_INPUT_DYNAMIC TestInput(std::int32_t channel, NumberSet kinds,
                                     std::vector<SPATH_HEADWATER> sources = {}, std::string desc = {},
                                     std::int32_t outputcount = 1) {
  SPATH_INPUT_DYNAMIC input;
  input.logicno = channel;
  input.support = std::move(kinds);
  input.headwater = std::move(sources);
  input.desc = std::move(desc);
  input.outputcount = outputcount;
  return input;
}

inline SPATH_OUTPUT_STATIC TestOutput(std::int32_t channel, NumberSet kinds,
                                      NumberSet available = {}) {
  SPATH_OUTPUT_STATIC output;
  output.logicno = channel;
  output.support = std::move(kinds);
  output.availableinput = std::move(available);
  return output;
}

// Inputs: channel 1 (VIDEO, HDMI) fed by two sources, channel 2 (HDMI) without a source.
inline SPATH_INPUT_LIST TestInputs() {
  return {TestInput(1, {sigtype::kVideo, sigtype::kHdmi},
                    {{"ZEMB_SIGNAL.s1", restype::kSignal, -1}, {"ZEMB_MATRIX.m0", restype::kMatrix, 4}},
                    "first 输入", 2),
          TestInput(2, {sigtype::kHdmi})};
}

// The base classes of Record are tested at compile time, since an assignment to outport would not
// compile for a class without it. The OID joins the type's name and the given name, so two records
// with equal type and name share their OID unless the test changes it.
template <typename Record>
std::shared_ptr<Record> TestDevice(std::int32_t type, const std::string& name) {
  auto device = std::make_shared<Record>();
  device->type = type;
  device->oid = ResTypeToName(type) + "." + name;
  device->name = name;
  // The quote in the model would break an SQL text that took the value in unescaped.
  device->model = "model'1";
  device->ctrlstring = "COM3";
  if constexpr (std::is_base_of_v<LORQ_DEVICE_RESOURCE, Record>) device->extra = {{"HostIp", "10.0.0.1"}, {"k", "v"}};
  if constexpr (std::is_base_of_v<MDEVICE_RESOURCE, Record>) device->inport = TestInputs();
  if constexpr (std::is_base_of_v<MATRIX_RESOURCE, Record>)
    device->outport = {TestOutput(1, {sigtype::kHdmi}, {1, 2}), TestOutput(3, {}, {})};
  return device;
}

inline void ExpectSameInputs(const SPATH_INPUT_LIST& actual, const SPATH_INPUT_LIST& expected) {
  // A differing size ends this helper before the loop could index past the shorter list; the
  // calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].logicno, expected[i].logicno);
    EXPECT_EQ(actual[i].support, expected[i].support);
    EXPECT_EQ(actual[i].desc, expected[i].desc);
    EXPECT_EQ(actual[i].outputcount, expected[i].outputcount);
    EXPECT_EQ(actual[i].headwater, expected[i].headwater);
  }
}

inline void ExpectSameOutputs(const SPATH_OUTPUT_LIST& actual, const SPATH_OUTPUT_LIST& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].logicno, expected[i].logicno);
    EXPECT_EQ(actual[i].support, expected[i].support);
    EXPECT_EQ(actual[i].availableinput, expected[i].availableinput);
  }
}
