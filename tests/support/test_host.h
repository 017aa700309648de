// A minihost host for unit tests, with the module connected in-process.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "core/host.h"
#include "entry/module_records.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    // Starts a fresh host with the given settings (replacing the current one).
    void start(mh::HostSettings settings) {
        host_.reset();
        host_ = std::make_unique<mh::Host>(std::move(settings));
        host_->log().sink = [](const std::string&) {};
        mcn_main(host_->context(), nullptr);
        host_->begin_step();
    }

    mh::Host& host() { return *host_; }
    std::string log() const { return host_->log().contents(); }

    std::unique_ptr<mh::Host> host_;
};

// A file path of its own for the running test, so that tests running side
// by side (and the sanitizer run beside the plain one) never share a file.
inline std::string test_file_path(const std::string& suffix) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    return ::testing::TempDir() + "/kav-" + std::to_string(::getpid()) + "-" + name + suffix;
}
